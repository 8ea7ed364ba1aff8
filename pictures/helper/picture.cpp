// tintwell-picture: decodes one picture (every format but the metafiles) for the program, inside
// a sandbox. See Protocol.h for how it is started and what it replies; Sandbox.h for what
// contains it. Its decoding is the in-process decodePictureFile (Decode.h).

#include "Decode.h"
#include "Format.h"
#include "Protocol.h"
#include "Reply.h"

#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tintwell;
using pictures::protocol::Status;

// Formats Qt's image readers decode: they want a GUI application object (fonts for SVG text).
bool readByQt(pictures::Format f) {
  using pictures::Format;
  return f == Format::Ico || f == Format::Cur || f == Format::Gif || f == Format::Svg ||
         f == Format::Gzip;
}

// Qt's warnings here (no runtime folder, no user name: the sandbox's doing) mean nothing to the
// user; only what would stop the helper goes to standard error.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtFatalMsg) std::fprintf(stderr, "tintwell-picture: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv) {
  // Qt's own start-up, before the sandbox: no event dispatcher of GLib's in any thread, and a
  // GUI without a display.
  setenv("QT_NO_GLIB", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(quietMessages);
  int picture = -1, status = 0;
  double ratio = 0;
  if (!helper::beginHelper(argc, argv, picture, ratio, status)) return status;

  struct stat st = {};
  if (fstat(picture, &st) != 0 || !S_ISREG(st.st_mode))
    return helper::replyMessage(Status::Refused, "The file cannot be read.");
  std::unique_ptr<QGuiApplication> app;
  int appArgc = 1;
  if (readByQt(pictures::sniffFile(picture)))
    app = std::make_unique<QGuiApplication>(appArgc, argv);

  const pictures::LoadResult r = pictures::decodePictureFile(picture, st.st_size, ratio);
  if (!r.picture) return helper::replyMessage(Status::Refused, r.error.toStdString());
  const pictures::LoadedPicture &p = *r.picture;
  const pictures::FitSize raster =
      pictures::rasterSize({p.fitted.width(), p.fitted.height()}, ratio);
  QImage image = p.image;
  if (raster.width > 0 && raster.height > 0 &&
      (image.size() != QSize(raster.width, raster.height) ||
       image.format() != QImage::Format_ARGB32_Premultiplied))
    return helper::replyMessage(Status::Refused, "The picture could not be drawn at its size.");
  return helper::replyPicture(pictures::protocol::Kind(p.kind), p.natural.width(),
                              p.natural.height(), raster.width, raster.height, image.constBits(),
                              std::size_t(image.bytesPerLine()));
}
