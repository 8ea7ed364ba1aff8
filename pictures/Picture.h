#pragma once

// Loading a picture file for the preview: the format is told from the content, the picture is
// decoded (metafiles in a separate helper process), made transparent where the preview's rules
// say and scaled to the size it is shown at.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <stop_token>

namespace tintwell::pictures {

enum class PictureKind { Bitmap, Icon, Metafile, Jpeg, Other };

struct LoadedPicture {
  // Ready to draw: fitted x devicePixelRatio pixels (its devicePixelRatio set accordingly),
  // ARGB32_Premultiplied, transparent where the rules say. Null when the fitted size is empty
  // (a 1000 by 3 picture is shown 150 by 0).
  QImage image;
  QSize natural; // natural size (after EXIF orientation; metafiles: frame at 96 dpi)
  QSize fitted;  // fitToBox(natural)
  PictureKind kind = PictureKind::Other;
};

struct LoadResult {
  std::optional<LoadedPicture> picture;
  QString error; // one sentence naming the reason; the caller adds the file name
};

// A load may run on a worker thread. When `stop` is requested (a newer request superseded this
// one) the load ends soon with kCancelledError: the metafile helper is killed at once, the
// decoders stop between rows. Nothing of a cancelled load is returned.
LoadResult loadPicture(const QString &path, qreal devicePixelRatio = 1.0,
                       std::stop_token stop = {});

// The same for a file's content already in memory (loadPicture reads the file, then this).
LoadResult loadPictureData(const QByteArray &bytes, qreal devicePixelRatio = 1.0,
                           std::stop_token stop = {});

// The error of a load that was cancelled through its stop token.
inline constexpr char kCancelledError[] = "The load was cancelled.";

// The open dialog's file-type list: all pictures together first, then one entry per format.
QString openDialogFilter();

// Where the metafile helper (tintwell-metafile) is: beside the running program
// in a build tree, in libexec/tintwell once installed. Tests point it elsewhere;
// an empty path restores the default.
void setMetafileHelperPath(const QString &path);
QString metafileHelperPath();

} // namespace tintwell::pictures
