#pragma once

// The program's own pictures (its icon, the Exit glyph, the version box's logo), compiled in as
// Qt resources and decoded here by the project's decoders. Qt's image reader would first load
// every image format plugin to ask whether the file is theirs: at start-up that costs more than
// the pictures themselves.

#include <QImage>
#include <QString>

namespace tintwell::pictures {

// The PNG or JPEG resource at `path` (":/..."), at its own size; null when it is missing or
// cannot be decoded.
QImage bundledPicture(const QString &path);

} // namespace tintwell::pictures
