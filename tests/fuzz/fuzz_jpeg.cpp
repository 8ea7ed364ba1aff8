// The JPEG decoder as the picture loader calls it: decoded straight to the size the preview
// shows the picture at. Every input ends in a picture or a message, never in a crash, a hang or
// a runaway allocation.
#include "Fit.h"
#include "Jpeg.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::pictures;
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  JpegOptions opts;
  opts.targetFor = [](QSize natural) {
    const FitSize fit = fitToBox(natural.width(), natural.height());
    return QSize(fit.width, fit.height).expandedTo(QSize(1, 1));
  };
  const JpegResult r = decodeJpeg(bytes, opts);
  if (r.image.isNull() == r.error.isEmpty()) std::abort();
  if (!r.image.isNull()) {
    const FitSize fit = fitToBox(r.natural.width(), r.natural.height());
    if (r.image.size() != QSize(fit.width, fit.height).expandedTo(QSize(1, 1))) std::abort();
  }
  return 0;
}
