// The picture loader on arbitrary file content: format sniffing, Qt's readers for bitmaps,
// icons and the other raster formats, SVG, the bitmap transparency rule and the fitting: what the
// picture helper runs in its sandbox, here in-process. JPEG and metafiles have targets of their
// own.
#include "Decode.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  // The first text drawn loads fontconfig's configuration and caches, which takes seconds under
  // the sanitizers; once, here, rather than inside the first input that holds text.
  tintwell::pictures::decodePictureData("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                                        "height=\"10\"><text y=\"9\">Text</text></svg>");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::pictures;
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const LoadResult r = decodePictureData(bytes, 1.0, {}, kLoadMemoryBudget);
  if (r.picture.has_value() == !r.error.isEmpty()) std::abort();
  if (r.picture) {
    const LoadedPicture &p = *r.picture;
    if (p.fitted.width() > 150 || p.fitted.height() > 150) std::abort();
    if (!p.image.isNull() && p.image.size() != p.fitted) std::abort();
  }
  return 0;
}
