// The picture helper's decoding as the helper calls it: decodePictureFile on an open file, here
// in-process. Every input ends in a picture or a message, never in a crash, a hang or memory
// beyond the load's budget (the run's -rss_limit_mb and -malloc_limit_mb); streamed formats are
// read from the file a block at a time, JPEG through decodeJpegFile. Metafiles only get a message
// (the metafile helper's rendering has fuzz_metafile).
#include "Decode.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace {
int g_file = -1;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  g_file = memfd_create("fuzz-picture", 0);
  if (g_file < 0) std::abort();
  // Fontconfig's first use takes seconds under the sanitizers; once, here.
  tintwell::pictures::decodePictureData("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                                        "height=\"10\"><text y=\"9\">Text</text></svg>");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::pictures;
  if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != ssize_t(size)) std::abort();
  const LoadResult r = decodePictureFile(g_file, qint64(size), 1.0, {}, kLoadMemoryBudget);
  if (r.picture.has_value() == !r.error.isEmpty()) std::abort();
  if (r.picture) {
    const LoadedPicture &p = *r.picture;
    if (p.fitted.width() > 150 || p.fitted.height() > 150) std::abort();
    if (!p.image.isNull() && p.image.size() != p.fitted) std::abort();
  }
  return 0;
}
