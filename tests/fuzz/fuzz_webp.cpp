// The WebP decoder on arbitrary bytes, as the picture loader calls it: libwebp's scaled decode
// (still pictures, lossy and lossless, and an animation's first frame through the demuxer), read
// from memory in blocks far smaller than the loader's, so that every input crosses several. Every
// input ends in a picture of exactly the size asked for or a message, never in a crash, a hang or
// memory beyond the load's budget (the run's -rss_limit_mb and -malloc_limit_mb), whatever size
// the header announces.
#include "Fit.h"
#include "Webp.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::pictures;
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  QSize asked;
  const auto fitted = [&asked](QSize natural) {
    const FitSize fit = fitToBox(natural.width(), natural.height());
    asked = QSize(fit.width, fit.height).expandedTo(QSize(1, 1));
    return asked;
  };
  MemorySource source(bytes);
  constexpr std::size_t kBlockBytes = 61;
  const StreamResult r = decodeWebp(source, fitted, {}, kLoadMemoryBudget, kBlockBytes);
  if (r.image.isNull() == r.error.isEmpty()) std::abort();
  if (!r.image.isNull() && r.image.size() != asked) std::abort();
  return 0;
}
