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
  Size raster{};   // fitToBox(natural) x device pixel ratio
  Surface surface; // ARGB32, raster-sized; null when the raster is empty
};

// True when the data starts like an EMF, a placeable WMF or a plain WMF.
bool looksLikeMetafile(const std::vector<unsigned char> &data);

// Renders the metafile, transparent where it draws nothing. Throws Failure on anything it cannot
// show; everything it allocated is released either way. The ratio must be in 0.25..8.
Rendered render(std::vector<unsigned char> &data, double devicePixelRatio);

} // namespace tintwell::metafile
