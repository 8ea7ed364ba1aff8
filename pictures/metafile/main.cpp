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

#include "Render.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxInput = 64u << 20;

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

} // namespace

int main(int argc, char **argv) {
  limitSelf();
  double ratio = argc > 1 ? std::strtod(argv[1], nullptr) : 1.0;
  if (!(ratio >= 0.25 && ratio <= 8.0)) ratio = 1.0;

  std::vector<unsigned char> data = readInput();
  tintwell::metafile::Rendered r;
  try {
    r = tintwell::metafile::render(data, ratio);
  } catch (const tintwell::metafile::Failure &f) {
    fail(f.reason);
  }

  std::printf("TWMF %d %d %d %d\n", r.natural.w, r.natural.h, r.raster.w, r.raster.h);
  std::fflush(stdout);
  if (!r.surface) return 0; // nothing to show: the size says so
  if (cairo_surface_write_to_png_stream(r.surface.get(), writeOut, nullptr) != CAIRO_STATUS_SUCCESS)
    fail("The rendered metafile could not be written.");
  return 0;
}
