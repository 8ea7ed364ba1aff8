// The metafile helper's rendering: one EMF or WMF in memory to a raster of the size the preview
// shows it at. The helper process wraps this; it is a library of its own so that it can also be
// exercised in-process.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

namespace tintwell::metafile {

// Why a metafile cannot be shown: one sentence for the user.
struct Failure {
  const char *reason;
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct Size {
  int w;
  int h;
};

struct Rendered {
  Size natural{};  // the frame at 96 dpi
  Size raster{};   // as asked for
  Surface surface; // ARGB32, raster-sized; null when the raster is empty
};

// True when the data starts like an EMF, a placeable WMF or a plain WMF.
bool looksLikeMetafile(const std::vector<unsigned char> &data);

// What the helper's own code reads before any metafile library sees the data.
enum class Kind { Emf, PlaceableWmf, PlainWmf };
struct Inspection {
  Kind kind;
  Size natural; // the frame at 96 dpi; plain WMFs: {0, 0}, only libwmf can tell their size
};

// Tells the kind and checks the structure the libraries rely on without checking it themselves
// (an EMF's records and header fields lie inside the data). Throws Failure.
Inspection inspect(const std::vector<unsigned char> &data);

// The natural size (the frame at 96 dpi): from the header, or for a plain WMF by playing it
// through libwmf. Throws Failure.
Size measure(std::vector<unsigned char> &data);

// libwmf's page pixels (7-bit transparency over premultiplied colour, raster.w x raster.h ints)
// as a cairo ARGB32 surface. Throws Failure when the surface cannot be made.
Surface fromGdPixels(const int *pixels, Size raster);

// Renders the metafile stretched over a raster of exactly the given size (the loader works it
// out), transparent where it draws nothing. Throws Failure on anything it cannot show;
// everything it allocated is released either way.
Rendered render(std::vector<unsigned char> &data, Size raster);

} // namespace tintwell::metafile
