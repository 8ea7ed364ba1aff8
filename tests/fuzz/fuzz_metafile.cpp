// The metafile helper's rendering, in-process: header checks, frame arithmetic, libwmf and
// libemf2svg driven as the helper drives them, the conversion of libwmf's pixels, and the SVG
// drawn by librsvg.
#include "Render.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::metafile;
  std::vector<unsigned char> bytes(data, data + size);
  try {
    const Rendered r = render(bytes, 1.0);
    if (r.raster.w > 150 || r.raster.h > 150) std::abort();
    if ((r.raster.w > 0 && r.raster.h > 0) != (r.surface != nullptr)) std::abort();
  } catch (const Failure &f) {
    if (!f.reason || !*f.reason) std::abort();
  }
  return 0;
}
