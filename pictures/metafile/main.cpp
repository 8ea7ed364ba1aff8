// tintwell-metafile: renders one Windows metafile (EMF or WMF) for the picture loader.
//
// The metafile libraries have a history of memory-safety bugs, so the loader runs this helper
// in its own process under resource limits and a wall-clock timeout, one file per run.
//
//   tintwell-metafile <device-pixel-ratio>
//
// reads the metafile from standard input, works out its natural size (its frame at 96 dpi) and
// the size the preview shows it at, and writes
//
//   TWMF <natural width> <natural height> <raster width> <raster height>\n<PNG data>
//
// to standard output. The raster is transparent where the metafile draws nothing. On failure it
// writes one line of text naming the reason to standard error and exits with status 1.

#include "Fit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

namespace {

constexpr std::size_t kMaxInput = 64u << 20;
constexpr int kMaxNatural = 1 << 15; // larger frames are refused

[[noreturn]] void fail(const char *reason) {
  std::fprintf(stderr, "%s\n", reason);
  std::exit(1);
}

void limitSelf() {
  // The loader sets these before starting us too; setting them here keeps a hand-started helper
  // just as contained.
  const rlimit as{512ul << 20, 512ul << 20};
  setrlimit(RLIMIT_AS, &as);
  rlimit cpu{};
  if (getrlimit(RLIMIT_CPU, &cpu) == 0 && (cpu.rlim_cur == RLIM_INFINITY || cpu.rlim_cur > 10)) {
    cpu.rlim_cur = 10;
    cpu.rlim_max = 11;
    setrlimit(RLIMIT_CPU, &cpu);
  }
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

std::vector<unsigned char> readInput() {
  std::vector<unsigned char> data;
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("The metafile could not be read.");
    if (n == 0) break;
    if (data.size() + std::size_t(n) > kMaxInput) fail("The metafile is too large.");
    data.insert(data.end(), buffer, buffer + n);
  }
  return data;
}

std::uint32_t u32(const std::vector<unsigned char> &d, std::size_t at) {
  return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
         std::uint32_t(d[at + 3]) << 24;
}
std::int32_t i32(const std::vector<unsigned char> &d, std::size_t at) {
  return static_cast<std::int32_t>(u32(d, at));
}
std::uint16_t u16(const std::vector<unsigned char> &d, std::size_t at) {
  return std::uint16_t(d[at] | d[at + 1] << 8);
}
std::int16_t i16(const std::vector<unsigned char> &d, std::size_t at) {
  return static_cast<std::int16_t>(u16(d, at));
}

// a * b / c rounded half away from zero, as Windows' MulDiv does.
long mulDiv(long a, long b, long c) {
  const long long p = static_cast<long long>(a) * b;
  const long long q = (std::llabs(p) + c / 2) / c;
  return static_cast<long>(p < 0 ? -q : q);
}

struct Size {
  int w;
  int h;
};

bool isEmf(const std::vector<unsigned char> &d) {
  return d.size() >= 88 && u32(d, 0) == 1 && u32(d, 40) == 0x464D4520;
}

bool isPlaceableWmf(const std::vector<unsigned char> &d) {
  return d.size() >= 22 + 18 && u32(d, 0) == 0x9AC6CDD7;
}

bool isPlainWmf(const std::vector<unsigned char> &d) {
  return d.size() >= 18 && (u16(d, 0) == 1 || u16(d, 0) == 2) && u16(d, 2) == 9 &&
         (u16(d, 4) == 0x0100 || u16(d, 4) == 0x0300);
}

Size checkedNatural(long w, long h) {
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  if (w > kMaxNatural || h > kMaxNatural) fail("The metafile's frame is implausibly large.");
  return {int(w), int(h)};
}

// The EMF frame (hundredths of a millimetre) at 96 dpi.
Size emfNatural(const std::vector<unsigned char> &d) {
  const long left = i32(d, 24), top = i32(d, 28), right = i32(d, 32), bottom = i32(d, 36);
  return checkedNatural(mulDiv(right - left, 96, 2540), mulDiv(bottom - top, 96, 2540));
}

// The placeable header's bounding box (in units of 1/inch inch) at 96 dpi.
Size placeableNatural(const std::vector<unsigned char> &d) {
  const long left = i16(d, 6), top = i16(d, 8), right = i16(d, 10), bottom = i16(d, 12);
  const long inch = u16(d, 14);
  if (inch == 0) fail("The metafile's header gives no resolution.");
  return checkedNatural(mulDiv(right - left, 96, inch), mulDiv(bottom - top, 96, inch));
}

std::string emfToSvg(std::vector<unsigned char> &d, Size raster) {
  generatorOptions options{};
  options.nameSpace = const_cast<char *>(""); // prefixed output has mismatched closing tags
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = raster.w;
  options.imgHeight = raster.h;
  char *out = nullptr;
  std::size_t length = 0;
  const int ok = emf2svg(reinterpret_cast<char *>(d.data()), d.size(), &out, &length, &options);
  if (!ok || !out) {
    std::free(out);
    fail("The EMF metafile is damaged or unsupported.");
  }
  std::string svg(out, length);
  std::free(out);
  return svg;
}

// libwmf's raster device paints every page on white first. Its device data begins with the
// page image, so right after that white fill the page is cleared to transparent; where the
// metafile draws nothing stays transparent.
void (*gdBegin)(wmfAPI *) = nullptr;

void transparentBegin(wmfAPI *api) {
  gdBegin(api);
  if (api->err != wmf_E_None) return;
  const wmf_gd_t *gd = WMF_GD_GetData(api);
  void *image = gd->gd_data ? *static_cast<void **>(gd->gd_data) : nullptr;
  int *pixels = image ? wmf_gd_image_pixels(image) : nullptr;
  if (!pixels || pixels[0] != 0x00FFFFFF) return; // not the layout expected: keep white
  std::fill(pixels, pixels + std::size_t(gd->width) * gd->height, 0x7F000000);
}

struct WmfResult {
  cairo_surface_t *surface = nullptr;
  Size natural{};
  Size raster{};
};

template <typename RasterFor>
WmfResult renderWmf(std::vector<unsigned char> &d, bool placeable, RasterFor rasterFor) {
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  wmfAPI *api = nullptr;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    fail("The WMF renderer could not start.");
  }
  auto *functions = static_cast<wmfFunctionReference *>(api->function_reference);
  gdBegin = functions->device_begin;
  functions->device_begin = transparentBegin;
  wmf_gd_t *gd = WMF_GD_GetData(api);
  gd->type = wmf_gd_image;

  wmfD_Rect bbox{};
  if (wmf_mem_open(api, d.data(), long(d.size())) != wmf_E_None ||
      wmf_scan(api, 0, &bbox) != wmf_E_None) {
    wmf_api_destroy(api);
    fail("The WMF metafile is damaged or unsupported.");
  }
  WmfResult result;
  // Besides the size, this sets up the player's page mapping; it must run before wmf_play.
  unsigned w = 0, h = 0;
  if (wmf_display_size(api, &w, &h, 96, 96) != wmf_E_None) {
    wmf_api_destroy(api);
    fail("The WMF metafile gives no size.");
  }
  result.natural = placeable ? placeableNatural(d) : checkedNatural(long(w), long(h));
  result.raster = rasterFor(result.natural);
  if (result.raster.w <= 0 || result.raster.h <= 0) {
    wmf_api_destroy(api);
    return result;
  }
  // The page is the drawing's extent, as libwmf's own converters use it.
  gd->bbox = bbox;
  gd->width = unsigned(result.raster.w);
  gd->height = unsigned(result.raster.h);
  if (wmf_play(api, 0, &bbox) != wmf_E_None || !gd->gd_image) {
    wmf_api_destroy(api);
    fail("The WMF metafile is damaged or unsupported.");
  }
  const int *pixels = wmf_gd_image_pixels(gd->gd_image);
  if (!pixels) {
    wmf_api_destroy(api);
    fail("The WMF metafile could not be rendered.");
  }
  // gd keeps 7-bit transparency (0 opaque, 127 clear) over colours blended against black, that
  // is premultiplied colour: exactly cairo's ARGB32 once the alpha is turned around.
  cairo_surface_t *surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, result.raster.w, result.raster.h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    fail("There is not enough memory to render the metafile.");
  cairo_surface_flush(surface);
  unsigned char *bits = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < result.raster.h; ++y) {
    auto *row = reinterpret_cast<std::uint32_t *>(bits + std::size_t(stride) * y);
    for (int x = 0; x < result.raster.w; ++x) {
      const auto p = static_cast<std::uint32_t>(pixels[std::size_t(y) * result.raster.w + x]);
      const std::uint32_t alpha = 255 - ((p >> 24) & 0x7F) * 255 / 127;
      auto channel = [alpha](std::uint32_t c) { return std::min(c, alpha); };
      row[x] = alpha << 24 | channel((p >> 16) & 0xFF) << 16 | channel((p >> 8) & 0xFF) << 8 |
               channel(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface);
  wmf_api_destroy(api);
  result.surface = surface;
  return result;
}

cairo_status_t writeOut(void *, const unsigned char *data, unsigned int length) {
  while (length > 0) {
    const ssize_t n = write(1, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += n;
    length -= unsigned(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// Draws the SVG stretched over the whole raster.
cairo_surface_t *renderSvg(const std::string &svg, Size raster) {
  GError *error = nullptr;
  RsvgHandle *handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg.data()),
                                                 gsize(svg.size()), &error);
  if (!handle) {
    if (error && std::getenv("TINTWELL_METAFILE_DEBUG"))
      std::fprintf(stderr, "%s\n", error->message);
    if (error) g_error_free(error);
    fail("The metafile's drawing could not be rendered.");
  }
  double svgW = 0, svgH = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &svgW, &svgH) || svgW <= 0 || svgH <= 0) {
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                         &viewBox);
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0)
      fail("The metafile's drawing has no size.");
    svgW = viewBox.width;
    svgH = viewBox.height;
  }
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.w, raster.h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    fail("There is not enough memory to render the metafile.");
  cairo_t *cr = cairo_create(surface);
  cairo_scale(cr, raster.w / svgW, raster.h / svgH);
  const RsvgRectangle viewport{0, 0, svgW, svgH};
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    if (error && std::getenv("TINTWELL_METAFILE_DEBUG"))
      std::fprintf(stderr, "%s\n", error->message);
    if (error) g_error_free(error);
    fail("The metafile's drawing could not be rendered.");
  }
  cairo_destroy(cr);
  g_object_unref(handle);
  cairo_surface_flush(surface);
  return surface;
}

} // namespace

int main(int argc, char **argv) {
  limitSelf();
  double ratio = argc > 1 ? std::strtod(argv[1], nullptr) : 1.0;
  if (!(ratio >= 0.25 && ratio <= 8.0)) ratio = 1.0;

  std::vector<unsigned char> data = readInput();
  const bool emf = isEmf(data);
  const bool placeable = !emf && isPlaceableWmf(data);
  if (!emf && !placeable && !isPlainWmf(data)) fail("The data is not a Windows metafile.");

  Size natural{};
  Size raster{};
  auto rasterFor = [ratio](Size n) {
    const auto fit = tintwell::pictures::fitToBox(n.w, n.h);
    return Size{int(std::lround(fit.width * ratio)), int(std::lround(fit.height * ratio))};
  };
  cairo_surface_t *surface = nullptr;
  if (emf) {
    natural = emfNatural(data);
    raster = rasterFor(natural);
    if (raster.w > 0 && raster.h > 0) surface = renderSvg(emfToSvg(data, raster), raster);
  } else {
    const WmfResult wmf = renderWmf(data, placeable, rasterFor);
    natural = wmf.natural;
    raster = wmf.raster;
    surface = wmf.surface;
  }

  std::printf("TWMF %d %d %d %d\n", natural.w, natural.h, raster.w, raster.h);
  std::fflush(stdout);
  if (!surface) return 0; // nothing to show: the size says so
  if (cairo_surface_write_to_png_stream(surface, writeOut, nullptr) != CAIRO_STATUS_SUCCESS)
    fail("The rendered metafile could not be written.");
  cairo_surface_destroy(surface);
  return 0;
}
