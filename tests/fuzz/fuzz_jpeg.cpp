// The JPEG decoder as the picture loader calls it, on both its paths: from memory and streaming
// from a file (decodeJpegFile, the path every picture file takes), decoded straight to the size
// the preview shows the picture at. Every input ends in a picture or a message, never in a crash,
// a hang or an allocation beyond the load's budget (the run's -rss_limit_mb and -malloc_limit_mb).
#include "Fit.h"
#include "Jpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(const tintwell::pictures::JpegResult &r) {
  using namespace tintwell::pictures;
  if (r.image.isNull() == r.error.isEmpty()) std::abort();
  if (!r.image.isNull()) {
    const FitSize fit = fitToBox(r.natural.width(), r.natural.height());
    if (r.image.size() != QSize(fit.width, fit.height).expandedTo(QSize(1, 1))) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::pictures;
  JpegOptions opts;
  opts.targetFor = [](QSize natural) {
    const FitSize fit = fitToBox(natural.width(), natural.height());
    return QSize(fit.width, fit.height).expandedTo(QSize(1, 1));
  };
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  check(decodeJpeg(bytes, opts));
  if (size == 0) return 0;
  std::FILE *file = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
  if (!file) std::abort();
  check(decodeJpegFile(file, opts));
  std::fclose(file);
  return 0;
}
