#include "Render.h"

#include "Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

namespace tintwell::metafile {
namespace {

using namespace tintwell::pictures;

[[noreturn]] void fail(const char *reason) {
  throw Failure{reason};
}

struct WmfApiDeleter {
  void operator()(wmfAPI *api) const { wmf_api_destroy(api); }
};
struct CairoDeleter {
  void operator()(cairo_t *cr) const { cairo_destroy(cr); }
};
struct GObjectDeleter {
  void operator()(void *object) const { g_object_unref(object); }
};
struct GErrorDeleter {
  void operator()(GError *error) const { g_error_free(error); }
};
struct FreeDeleter {
  void operator()(char *p) const { std::free(p); }
};

// The shared reading of metafile headers works on raw bytes.
const unsigned char *bytes(const std::vector<unsigned char> &d) {
  return d.data();
}

Size checkedNatural(MetafileFrame frame) {
  switch (frame.status) {
  case FrameStatus::Known: return {frame.natural.width, frame.natural.height};
  case FrameStatus::TooLarge: fail("The metafile's frame is implausibly large.");
  case FrameStatus::NoResolution: fail("The metafile's header gives no resolution.");
  default: fail("The data is not a Windows metafile.");
  }
}

// libemf2svg trusts the sizes and offsets inside an EMF: the header's description and every
// record must lie inside the data, and the records must end with EMR_EOF.
void checkEmfStructure(const std::vector<unsigned char> &data) {
  const char *damaged = "The EMF metafile is damaged or unsupported.";
  const unsigned char *d = bytes(data);
  const std::size_t size = data.size();
  const std::uint32_t headerSize = le32(d, 4);
  if (headerSize < kEmfHeaderSize || headerSize > size) fail(damaged);
  const std::uint32_t descriptionChars = le32(d, 60), descriptionAt = le32(d, 64);
  if (descriptionChars != 0 && (descriptionAt < kEmfHeaderSize || descriptionAt > size ||
                                descriptionChars > (size - descriptionAt) / 2))
    fail(damaged);
  constexpr std::uint32_t kEof = 14;
  for (std::size_t at = 0; at + 8 <= size;) {
    const std::uint32_t type = le32(d, at), length = le32(d, at + 4);
    if (length < 8 || length % 4 != 0 || length > size - at) fail(damaged);
    if (type == kEof) return;
    at += length;
  }
  fail(damaged);
}

// Where an EMF's frame lies in the SVG that libemf2svg makes of it at its own size. That SVG spans
// the header's bounds (device units, translated so that the bounds' corner is at 0, 0), while a
// metafile is shown by its frame (hundredths of a millimetre, turned into device units by the
// reference device's pixels per millimetre). Drawn by the bounds, a drawing whose bounds reach
// past its frame comes out too small and off-centre. Empty when the header cannot say.
struct SvgRect {
  double x = 0, y = 0, w = 0, h = 0;
};

SvgRect emfFrameInSvg(const std::vector<unsigned char> &data) {
  const unsigned char *d = bytes(data);
  const double boundsLeft = le32s(d, 8), boundsTop = le32s(d, 12);
  const double frameLeft = le32s(d, 24), frameTop = le32s(d, 28), frameRight = le32s(d, 32),
               frameBottom = le32s(d, 36);
  const double devicePixelsX = le32s(d, 72), devicePixelsY = le32s(d, 76);
  const double millimetresX = le32s(d, 80), millimetresY = le32s(d, 84);
  if (devicePixelsX <= 0 || devicePixelsY <= 0 || millimetresX <= 0 || millimetresY <= 0) return {};
  const double perHundredthX = devicePixelsX / (millimetresX * 100);
  const double perHundredthY = devicePixelsY / (millimetresY * 100);
  SvgRect r{frameLeft * perHundredthX - boundsLeft, frameTop * perHundredthY - boundsTop,
            (frameRight - frameLeft) * perHundredthX, (frameBottom - frameTop) * perHundredthY};
  if (!(r.w > 0 && r.h > 0)) return {};
  return r;
}

std::string emfToSvg(std::vector<unsigned char> &d) {
  generatorOptions options{};
  options.nameSpace = const_cast<char *>(""); // prefixed output has mismatched closing tags
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = 0; // its own size: the bounds in device units
  options.imgHeight = 0;
  char *out = nullptr;
  std::size_t length = 0;
  const int ok = emf2svg(reinterpret_cast<char *>(d.data()), d.size(), &out, &length, &options);
  const std::unique_ptr<char, FreeDeleter> owned(out);
  if (!ok || !out) fail("The EMF metafile is damaged or unsupported.");
  return std::string(out, length);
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

// Measures the WMF and, given a raster, draws it there.
Rendered renderWmf(std::vector<unsigned char> &d, bool placeable, std::optional<Size> raster) {
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  wmfAPI *created = nullptr;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  const wmf_error_t started = wmf_api_create(&created, flags, &options);
  const std::unique_ptr<wmfAPI, WmfApiDeleter> api(created);
  if (started != wmf_E_None) fail("The WMF renderer could not start.");
  auto *functions = static_cast<wmfFunctionReference *>(api->function_reference);
  gdBegin = functions->device_begin;
  functions->device_begin = transparentBegin;
  wmf_gd_t *gd = WMF_GD_GetData(api.get());
  gd->type = wmf_gd_image;

  wmfD_Rect bbox{};
  if (wmf_mem_open(api.get(), d.data(), long(d.size())) != wmf_E_None ||
      wmf_scan(api.get(), 0, &bbox) != wmf_E_None)
    fail("The WMF metafile is damaged or unsupported.");
  Rendered result;
  // Besides the size, this sets up the player's page mapping; it must run before wmf_play.
  unsigned w = 0, h = 0;
  if (wmf_display_size(api.get(), &w, &h, 96, 96) != wmf_E_None)
    fail("The WMF metafile gives no size.");
  result.natural = checkedNatural(placeable ? metafileFrame(bytes(d), d.size())
                                            : checkedFrame(long(w), long(h)));
  if (!raster) return result;
  result.raster = *raster;
  if (result.raster.w <= 0 || result.raster.h <= 0) return result;
  // The page is the drawing's extent, as libwmf's own converters use it.
  gd->bbox = bbox;
  gd->width = unsigned(result.raster.w);
  gd->height = unsigned(result.raster.h);
  if (wmf_play(api.get(), 0, &bbox) != wmf_E_None || !gd->gd_image)
    fail("The WMF metafile is damaged or unsupported.");
  const int *pixels = wmf_gd_image_pixels(gd->gd_image);
  if (!pixels) fail("The WMF metafile could not be rendered.");
  result.surface = fromGdPixels(pixels, result.raster);
  return result;
}

[[noreturn]] void failRendering(GError *error) {
  const std::unique_ptr<GError, GErrorDeleter> owned(error);
  if (error && std::getenv("TINTWELL_METAFILE_DEBUG")) std::fprintf(stderr, "%s\n", error->message);
  fail("The metafile's drawing could not be rendered.");
}

// Draws the part `shown` of the SVG (all of it when empty) stretched over the whole raster.
Surface renderSvg(const std::string &svg, Size raster, SvgRect shown) {
  GError *error = nullptr;
  const std::unique_ptr<RsvgHandle, GObjectDeleter> handle(rsvg_handle_new_from_data(
      reinterpret_cast<const guint8 *>(svg.data()), gsize(svg.size()), &error));
  if (!handle) failRendering(error);
  double svgW = 0, svgH = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &svgW, &svgH) || svgW <= 0 ||
      svgH <= 0) {
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), nullptr, nullptr, nullptr, nullptr,
                                         &hasViewBox, &viewBox);
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0)
      fail("The metafile's drawing has no size.");
    svgW = viewBox.width;
    svgH = viewBox.height;
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.w, raster.h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    fail("There is not enough memory to render the metafile.");
  {
    const std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    if (shown.w <= 0 || shown.h <= 0) shown = {0, 0, svgW, svgH};
    cairo_scale(cr.get(), raster.w / shown.w, raster.h / shown.h);
    cairo_translate(cr.get(), -shown.x, -shown.y);
    const RsvgRectangle viewport{0, 0, svgW, svgH};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
      failRendering(error);
  }
  cairo_surface_flush(surface.get());
  return surface;
}

} // namespace

bool looksLikeMetafile(const std::vector<unsigned char> &data) {
  return metafileFrame(bytes(data), data.size()).status != FrameStatus::NotMetafile;
}

Inspection inspect(const std::vector<unsigned char> &data) {
  const MetafileFrame frame = metafileFrame(bytes(data), data.size());
  if (isEmf(bytes(data), data.size())) {
    checkEmfStructure(data);
    return {Kind::Emf, checkedNatural(frame)};
  }
  if (isPlaceableWmf(bytes(data), data.size())) return {Kind::PlaceableWmf, checkedNatural(frame)};
  if (frame.status == FrameStatus::Unknown) return {Kind::PlainWmf, {0, 0}};
  fail("The data is not a Windows metafile.");
}

Surface fromGdPixels(const int *pixels, Size raster) {
  // gd keeps 7-bit transparency (0 opaque, 127 clear) over colours blended against black, that
  // is premultiplied colour: exactly cairo's ARGB32 once the alpha is turned around.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.w, raster.h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    fail("There is not enough memory to render the metafile.");
  cairo_surface_flush(surface.get());
  unsigned char *bits = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < raster.h; ++y) {
    auto *row = reinterpret_cast<std::uint32_t *>(bits + std::size_t(stride) * y);
    for (int x = 0; x < raster.w; ++x) {
      const auto p = static_cast<std::uint32_t>(pixels[std::size_t(y) * raster.w + x]);
      const std::uint32_t alpha = 255 - ((p >> 24) & 0x7F) * 255 / 127;
      auto channel = [alpha](std::uint32_t c) { return std::min(c, alpha); };
      row[x] = alpha << 24 | channel((p >> 16) & 0xFF) << 16 | channel((p >> 8) & 0xFF) << 8 |
               channel(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

Size measure(std::vector<unsigned char> &data) {
  const Inspection seen = inspect(data);
  if (seen.kind != Kind::PlainWmf) return seen.natural;
  return renderWmf(data, false, std::nullopt).natural;
}

Rendered render(std::vector<unsigned char> &data, Size raster) {
  if (raster.w < 0 || raster.h < 0 || raster.w > pictures::kMaxRasterSide ||
      raster.h > pictures::kMaxRasterSide)
    fail("The metafile was asked for an implausible raster size.");
  const Inspection seen = inspect(data);
  if (seen.kind != Kind::Emf) return renderWmf(data, seen.kind == Kind::PlaceableWmf, raster);

  Rendered result;
  result.natural = seen.natural;
  result.raster = raster;
  if (result.raster.w > 0 && result.raster.h > 0)
    result.surface = renderSvg(emfToSvg(data), result.raster, emfFrameInSvg(data));
  return result;
}

} // namespace tintwell::metafile
