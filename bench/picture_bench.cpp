// Load-to-shown of a 6000 by 4000 JPEG: the preview's loader (scaled decoding straight to the
// fitted size) against a full-size decode through QImageReader scaled down afterwards.
// Time comes from Google Benchmark; peak memory from one fresh process per variant, reported
// as the growth of the peak resident set over the process's size right before loading.

#include "Picture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string g_path;

void writeTestJpeg(const std::string &path) {
  const int w = 6000, h = 4000;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(std::size_t(w) * 3);
  unsigned seed = 12345;
  while (cinfo.next_scanline < cinfo.image_height) {
    const unsigned y = cinfo.next_scanline;
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      const int noise = int((seed >> 16) & 15);
      row[3 * x] = static_cast<unsigned char>((x * 255 / w + noise) & 255);
      row[3 * x + 1] = static_cast<unsigned char>((y * 255 / h + noise) & 255);
      row[3 * x + 2] = static_cast<unsigned char>(((x + y) / 40 % 2) * 200 + noise);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

QImage loadShown(const std::string &path) {
  auto r = tintwell::pictures::loadPicture(QString::fromStdString(path));
  if (!r.picture) std::abort();
  return r.picture->image;
}

QImage fullDecodeShown(const std::string &path) {
  QImageReader::setAllocationLimit(1024);
  QImageReader reader(QString::fromStdString(path));
  QImage full = reader.read();
  if (full.isNull()) std::abort();
  return full.scaled(150, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void BM_LoadPicture(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(loadShown(g_path));
}
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMillisecond);

void BM_FullDecodeThenScale(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(fullDecodeShown(g_path));
}
BENCHMARK(BM_FullDecodeThenScale)->Unit(benchmark::kMillisecond);

long residentKb() {
  long pages = 0, resident = 0;
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (f && std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (f) std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Child mode: one load, then print the peak growth in KiB.
int measureOnce(const char *variant, const std::string &path) {
  const long before = residentKb();
  const QImage shown = std::strcmp(variant, "load") == 0 ? loadShown(path) : fullDecodeShown(path);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld %ld\n", usage.ru_maxrss - before, usage.ru_maxrss);
  return shown.isNull() ? 1 : 0;
}

void reportPeaks(const char *self) {
  long growth[2] = {}, peak[2] = {};
  const char *variants[2] = {"load", "full"};
  for (int i = 0; i < 2; ++i) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string a0 = self, a1 = "--peak", a2 = variants[i], a3 = g_path;
    char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) return;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[128] = {};
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || std::sscanf(buffer, "%ld %ld", &growth[i], &peak[i]) != 2) return;
  }
  std::printf("Peak memory growth while loading (fresh process each):\n"
              "  loadPicture:              %7ld KiB (peak RSS %ld KiB)\n"
              "  full decode then scale:   %7ld KiB (peak RSS %ld KiB)\n"
              "  ratio:                    %.1fx less\n\n",
              growth[0], peak[0], growth[1], peak[1],
              growth[0] > 0 ? double(growth[1]) / double(growth[0]) : 0.0);
}

} // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
    QGuiApplication app(argc, argv);
    return measureOnce(argv[2], argv[3]);
  }
  QGuiApplication app(argc, argv);
  g_path = QDir::temp().filePath(QStringLiteral("tintwell-bench-6000x4000.jpg")).toStdString();
  writeTestJpeg(g_path);
  std::printf("Test picture: 6000x4000 JPEG, %lld KiB\n",
              static_cast<long long>(QFileInfo(QString::fromStdString(g_path)).size() / 1024));
  reportPeaks("/proc/self/exe");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(g_path.c_str());
  return 0;
}
