// tintwell-metafile: renders one Windows metafile (EMF or WMF) for the picture loader.
//
// The metafile libraries have a history of memory-safety bugs, so the loader runs this helper
// in its own process under resource limits and a wall-clock timeout, one file per run.
//
//   tintwell-metafile <raster width> <raster height>
//   tintwell-metafile --measure
//
// reads the metafile from standard input and draws it stretched over a raster of exactly the
// given size (the loader works that size out; the helper never recomputes it), writing
//
//   TWMF <natural width> <natural height> <raster width> <raster height>\n<PNG data>
//
// to standard output, the natural size being the frame at 96 dpi. The raster is transparent
// where the metafile draws nothing. With --measure it only writes "TWMF <natural width> <natural
// height>\n" (a plain WMF's size is known only once libwmf has played it). On failure it writes
// one line of text naming the reason to standard error and exits with status 1.

#include "Format.h"
#include "Render.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxInput = std::size_t(tintwell::pictures::kMaxWholeReadFileSize);

[[noreturn]] void fail(const char *reason) {
  std::fprintf(stderr, "%s\n", reason);
  std::exit(1);
}

void limitSelf() {
  // The loader sets these before starting us too; setting them here keeps a hand-started helper
  // just as contained.
  const rlimit as{tintwell::pictures::kHelperAddressSpace, tintwell::pictures::kHelperAddressSpace};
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

// A raster side from the command line: digits only, at most kMaxRasterSide.
bool parseSide(const char *text, int &side) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > tintwell::metafile::kMaxRasterSide)
    return false;
  side = int(v);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  limitSelf();
  const bool measureOnly = argc == 2 && std::strcmp(argv[1], "--measure") == 0;
  tintwell::metafile::Size raster{};
  if (!measureOnly && (argc != 3 || !parseSide(argv[1], raster.w) || !parseSide(argv[2], raster.h)))
    fail("usage: tintwell-metafile <raster width> <raster height> | --measure");

  std::vector<unsigned char> data = readInput();
  tintwell::metafile::Rendered r;
  try {
    if (measureOnly) {
      const tintwell::metafile::Size natural = tintwell::metafile::measure(data);
      std::printf("TWMF %d %d\n", natural.w, natural.h);
      return 0;
    }
    r = tintwell::metafile::render(data, raster);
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
