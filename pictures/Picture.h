#pragma once

// Loading a picture file for the preview. The program opens the file and tells the format from
// its first bytes; no other byte of it is parsed here. A helper process decodes it inside a
// sandbox (tintwell-picture; metafiles: tintwell-metafile) and returns the picture made
// transparent where the preview's rules say and scaled to the size it is shown at.

#include "Loaded.h"

#include <QString>

#include <stop_token>

namespace tintwell::pictures {

// A load may run on a worker thread. When `stop` is requested (a newer request superseded this
// one) the load ends at once with kCancelledError: the helper is killed. Nothing of a cancelled
// load is returned.
LoadResult loadPicture(const QString &path, qreal devicePixelRatio = 1.0,
                       std::stop_token stop = {});

// The open dialog's file-type list: all pictures together first, then one entry per format.
QString openDialogFilter();

// The helpers, in one folder: beside the running program in a build tree, in libexec/tintwell
// once installed. Tests point it elsewhere; an empty path restores the default.
void setHelperFolder(const QString &folder);
QString helperFolder();
// The names of the helpers in that folder.
inline constexpr char kPictureHelper[] = "tintwell-picture";
inline constexpr char kMetafileHelper[] = "tintwell-metafile";

} // namespace tintwell::pictures
