// The metafile helper's own reading of a metafile: the kind, the structure checks that guard the
// metafile libraries, the frame arithmetic and the raster the loader asks for; and the conversion
// of libwmf's page pixels. libwmf and libemf2svg themselves are not run here: faults inside them
// are contained by the helper process (one file per process, under limits), and the picture tests
// drive the helper on the inputs this target has found.
#include "Format.h"
#include "Render.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::metafile;
  const std::vector<unsigned char> bytes(data, data + size);
  try {
    const Inspection seen = inspect(bytes);
    if (seen.natural.w < 0 || seen.natural.h < 0) std::abort();
    for (double ratio : {0.25, 1.0, 8.0}) {
      const auto raster = tintwell::pictures::rasterSize(
          tintwell::pictures::fitToBox(seen.natural.w, seen.natural.h), ratio);
      if (raster.width < 0 || raster.height < 0 ||
          raster.width > tintwell::pictures::kMaxRasterSide ||
          raster.height > tintwell::pictures::kMaxRasterSide)
        std::abort();
    }
  } catch (const Failure &f) {
    if (!f.reason || !*f.reason) std::abort();
  }

  // The same bytes as a page of pixels, 1..64 pixels wide.
  if (size >= 1 + sizeof(int)) {
    const int width = 1 + data[0] % 64;
    const std::size_t count = (size - 1) / sizeof(int);
    const int height = int(count / std::size_t(width));
    if (height > 0) {
      std::vector<int> pixels(std::size_t(width) * std::size_t(height));
      std::memcpy(pixels.data(), data + 1, pixels.size() * sizeof(int));
      const Surface s = fromGdPixels(pixels.data(), {width, height});
      const unsigned char *bits = cairo_image_surface_get_data(s.get());
      const int stride = cairo_image_surface_get_stride(s.get());
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          std::uint32_t p;
          std::memcpy(&p, bits + std::size_t(stride) * y + 4 * std::size_t(x), 4);
          const std::uint32_t a = p >> 24;
          // Premultiplied: no colour above its alpha.
          if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) std::abort();
        }
    }
  }
  return 0;
}
