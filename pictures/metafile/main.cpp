// tintwell-metafile: renders one Windows metafile (EMF or WMF) for the program, inside a sandbox.
// It is started, limited, sandboxed and replies as tintwell-picture does (Protocol.h, Sandbox.h);
// a sibling rather than a part of it because its libraries (libemf2svg, librsvg, libwmf and
// theirs) take far longer to load than the raster decoders.
//
// The metafile is drawn stretched over its raster, transparent where it draws nothing; the
// natural size is the frame at 96 dpi (a plain WMF's is known only once libwmf has played it).
// Every sentence about a metafile that the user may see is written here or in Render.cpp.

#include "Format.h"
#include "Protocol.h"
#include "Render.h"
#include "Reply.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

using namespace tintwell;
using pictures::protocol::Status;

constexpr std::size_t kMaxInput = std::size_t(pictures::kMaxWholeReadFileSize);

// The metafile from the program's descriptor, or a sentence saying why not.
const char *readInput(int picture, std::vector<unsigned char> &data) {
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t n = read(picture, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "The metafile could not be read.";
    if (n == 0) return nullptr;
    if (data.size() + std::size_t(n) > kMaxInput)
      return "The metafile is too large (pictures of this kind are shown up to 32 MB).";
    data.insert(data.end(), buffer, buffer + n);
  }
}

} // namespace

int main(int argc, char **argv) {
  int picture = -1, status = 0;
  double ratio = 0;
  if (!helper::beginHelper(argc, argv, picture, ratio, status)) return status;

  std::vector<unsigned char> data;
  if (const char *why = readInput(picture, data)) return helper::replyMessage(Status::Refused, why);
  metafile::Rendered r;
  try {
    const metafile::Size natural = metafile::measure(data);
    const pictures::FitSize raster =
        pictures::rasterSize(pictures::fitToBox(natural.w, natural.h), ratio);
    r = metafile::render(data, {raster.width, raster.height});
  } catch (const metafile::Failure &f) {
    return helper::replyMessage(Status::Refused, f.reason);
  }
  const unsigned char *pixels = nullptr;
  std::size_t stride = 0;
  if (r.surface) {
    cairo_surface_flush(r.surface.get());
    pixels = cairo_image_surface_get_data(r.surface.get());
    stride = std::size_t(cairo_image_surface_get_stride(r.surface.get()));
  }
  return helper::replyPicture(pictures::protocol::Kind::Metafile, r.natural.w, r.natural.h,
                              r.surface ? r.raster.w : 0, r.surface ? r.raster.h : 0, pixels,
                              stride);
}
