// The preview's loader against what an engineer would otherwise pick, side by side in one run:
//
//   JPEG 6000x4000 (24 MP):  loadPicture vs QImageReader with setScaledSize to the fitted size
//                            (Qt's own best path: libjpeg's scaled decoding too)
//   PNG, BMP, TIFF 8000x6000 (48 MP): loadPicture (rows streamed through a downscale) vs a full
//                            decode through QImageReader, then a smooth scale to the fitted size
//   WebP 4000x3000 and 8000x6000 lossy, 4000x3000 lossless, 3400x3400 lossless noise (a 35 MB
//                            file, over the size formats read whole may have): loadPicture
//                            (libwebp's scaled decode) vs QImageReader's full decode then a
//                            smooth scale, and vs dwebp -scale (libwebp's own tool, the floor)
//                            where it is installed
//
// The loader twice: with a helper started for the load, and with one started ahead and waiting
// (as the program runs it). In the same run, interleaved: vipsthumbnail (libvips, a process each
// load, fitted into 150x150; its column is left out when it is not installed) and each format's
// floor in this process: the decoder alone with nothing done to its rows (libjpeg's scaled decode
// as djpeg -scale 1/8 does, libpng's rows and zlib's inflate of the data alone,
// TIFFReadEncodedStrip over every strip) or, for BMP, reading the file.
//
// Then the sandboxed helper against the same decoders in-process (what the program did before
// pictures went to a helper), for JPEG 6000x4000, PNG 8000x6000, a 1 MP and a 150x150 PNG (where
// a helper's start-up shows) and a 100 MP progressive JPEG: the helper started for the load, the
// helper started ahead (a spare waiting in its sandbox, as the program runs it), in-process.
//
// Time: the median of several loads in this process. Memory: each variant loads once in a fresh
// child process (this program started again), which reports the growth of its peak resident set
// over its size right before the load, so that no variant's peak hides another's, and the peak of
// the helper it ran.
//
//   picture_bench [--runs N]

#include "Decode.h"
#include "Fit.h"
#include "Format.h"
#include "Helper.h"
#include "Picture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

extern char **environ;

namespace {

// This run's own folder for the pictures it writes: two benches at once (or a bench and a
// test) must not overwrite each other's files.
QDir benchFolder() {
  static const QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("tintwell-bench-XXXXXX")));
  return QDir(dir.path());
}

// A picture with some detail (so that it does not compress to nothing) as RGB rows.
void fillRow(std::vector<unsigned char> &row, int w, int h, int y, unsigned &seed) {
  for (int x = 0; x < w; ++x) {
    seed = seed * 1103515245 + 12345;
    const int noise = int((seed >> 16) & 15);
    row[3 * std::size_t(x)] = static_cast<unsigned char>((x * 255 / w + noise) & 255);
    row[3 * std::size_t(x) + 1] = static_cast<unsigned char>((y * 255 / h + noise) & 255);
    row[3 * std::size_t(x) + 2] = static_cast<unsigned char>(((x + y) / 40 % 2) * 200 + noise);
  }
}

bool writeJpeg(const std::string &path, int w, int h, bool progressive = false) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(std::size_t(w) * 3);
  unsigned seed = 12345;
  while (cinfo.next_scanline < cinfo.image_height) {
    fillRow(row, w, h, int(cinfo.next_scanline), seed);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

bool writePng(const std::string &path, int w, int h) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(std::size_t(w) * 3);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y) {
    fillRow(row, w, h, y, seed);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

void put(std::FILE *f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    std::fputc(int((v >> (8 * i)) & 0xFF), f);
}

bool writeBmp(const std::string &path, int w, int h) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::uint32_t stride = (std::uint32_t(w) * 3 + 3) & ~3u;
  std::fputs("BM", f);
  put(f, 54 + stride * std::uint32_t(h), 4), put(f, 0, 4), put(f, 54, 4);
  put(f, 40, 4), put(f, std::uint32_t(w), 4), put(f, std::uint32_t(h), 4);
  put(f, 1, 2), put(f, 24, 2), put(f, 0, 4), put(f, stride * std::uint32_t(h), 4);
  put(f, 2835, 4), put(f, 2835, 4), put(f, 0, 4), put(f, 0, 4);
  std::vector<unsigned char> row(std::size_t(w) * 3), stored(stride, 0);
  unsigned seed = 12345;
  for (int i = 0; i < h; ++i) {
    fillRow(row, w, h, h - 1 - i, seed);
    for (int x = 0; x < w; ++x) { // B G R
      stored[3 * std::size_t(x)] = row[3 * std::size_t(x) + 2];
      stored[3 * std::size_t(x) + 1] = row[3 * std::size_t(x) + 1];
      stored[3 * std::size_t(x) + 2] = row[3 * std::size_t(x)];
    }
    std::fwrite(stored.data(), 1, stride, f);
  }
  return std::fclose(f) == 0;
}

bool writeTiff(const std::string &path, int w, int h) {
  TIFF *t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  std::vector<unsigned char> row(std::size_t(w) * 3);
  unsigned seed = 12345;
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    fillRow(row, w, h, y, seed);
    ok = TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) >= 0;
  }
  TIFFClose(t);
  return ok;
}

// The same detail as a WebP file (lossy at quality 80, or lossless at its fastest method), or
// noise that no coding shrinks (lossless: about 3 bytes a pixel).
bool writeWebp(const std::string &path, int w, int h, bool lossless = false, bool noise = false) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  config.quality = lossless ? 0 : 80;
  config.lossless = lossless ? 1 : 0;
  config.method = lossless ? 0 : 4;
  picture.width = w;
  picture.height = h;
  std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3), row(std::size_t(w) * 3);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y) {
    fillRow(row, w, h, y, seed);
    std::copy(row.begin(), row.end(), rgb.begin() + std::ptrdiff_t(y) * w * 3);
  }
  if (noise)
    for (unsigned char &byte : rgb) {
      seed = seed * 1103515245 + 12345;
      byte = static_cast<unsigned char>(seed >> 16);
    }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (lossless) picture.use_argb = 1;
  bool ok = WebPPictureImportRGB(&picture, rgb.data(), w * 3) && WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  FILE *f = ok ? std::fopen(path.c_str(), "wb") : nullptr;
  ok = f && std::fwrite(writer.mem, 1, writer.size, f) == writer.size;
  if (f) ok = std::fclose(f) == 0 && ok;
  WebPMemoryWriterClear(&writer);
  return ok;
}

constexpr char kDwebp[] = "/usr/bin/dwebp";

QSize fitted(QSize natural) {
  const auto f = tintwell::pictures::fitToBox(natural.width(), natural.height());
  return QSize(f.width, f.height);
}

// The variants. Each returns the picture as shown (fitted size, premultiplied ARGB).
QImage loader(const std::string &path) {
  auto r = tintwell::pictures::loadPicture(QString::fromStdString(path));
  if (!r.picture) {
    std::fprintf(stderr, "loadPicture %s: %s\n", path.c_str(), qPrintable(r.error));
    std::exit(1);
  }
  return r.picture->image;
}

QImage readerScaled(const std::string &path) {
  QImageReader::setAllocationLimit(2048);
  QImageReader reader(QString::fromStdString(path));
  reader.setScaledSize(fitted(reader.size()));
  QImage image = reader.read();
  if (image.isNull()) std::exit(1);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage fullDecode(const std::string &path) {
  QImageReader::setAllocationLimit(2048);
  QImageReader reader(QString::fromStdString(path));
  const QImage full = reader.read();
  if (full.isNull()) std::exit(1);
  return full.scaled(fitted(full.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The decoders in this process, as the program ran them before the helpers.
QImage inProcess(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st = {};
  if (fd < 0 || fstat(fd, &st) != 0) std::exit(1);
  auto r = tintwell::pictures::decodePictureFile(fd, st.st_size);
  ::close(fd);
  if (!r.picture) {
    std::fprintf(stderr, "decodePictureFile %s: %s\n", path.c_str(), qPrintable(r.error));
    std::exit(1);
  }
  return r.picture->image;
}

// A helper started for the load.
QImage freshHelper(const std::string &path) {
  tintwell::pictures::setSpareHelpers(false);
  return loader(path);
}

// A helper started ahead and waiting (given the time to be ready, outside the measurement).
void readySpare() {
  tintwell::pictures::setSpareHelpers(true);
  tintwell::pictures::prestartHelper(
      QDir(tintwell::pictures::helperFolder())
          .filePath(QLatin1String(tintwell::pictures::kPictureHelper)));
  usleep(400 * 1000);
}

QImage spareHelper(const std::string &path) {
  return loader(path);
}

// libwebp's own command-line decoder, scaling as it decodes, writing a tiny PPM nowhere; the
// picture is then read back from nothing: this variant gives only its time and memory.
QImage dwebp(const std::string &path) {
  QImageReader reader(QString::fromStdString(path));
  const QSize size = fitted(reader.size());
  const std::string w = std::to_string(size.width()), h = std::to_string(size.height());
  std::string a0 = kDwebp, a1 = "-quiet", a2 = "-scale", a5 = "-ppm", a6 = "-o", a7 = "/dev/null";
  std::string a3 = w, a4 = h, a8 = path;
  char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(),
                  a5.data(), a6.data(), a7.data(), a8.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, kDwebp, nullptr, nullptr, argv, environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::exit(1);
  QImage shown(size, QImage::Format_ARGB32_Premultiplied);
  shown.fill(0);
  return shown;
}

using Variant = QImage (*)(const std::string &);

Variant variantNamed(const char *name) {
  if (std::strcmp(name, "loader") == 0) return loader;
  if (std::strcmp(name, "scaled") == 0) return readerScaled;
  if (std::strcmp(name, "inprocess") == 0) return inProcess;
  if (std::strcmp(name, "fresh") == 0) return freshHelper;
  if (std::strcmp(name, "spare") == 0) return spareHelper;
  if (std::strcmp(name, "dwebp") == 0) return dwebp;
  return fullDecode;
}

// A /proc/self/status figure in KiB (VmRSS now, VmHWM the peak of this program's own memory
// since it started; unlike getrusage's peak, VmHWM does not carry over the peak of the parent
// whose memory a spawned child shared before exec).
long statusKb(const char *field) {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

// Child: one load, then the peak growth in KiB and the peak of the largest helper it ran on
// standard output.
int measureOnce(const char *variant, const std::string &path) {
  const long before = statusKb("VmRSS");
  const QImage shown = variantNamed(variant)(path);
  // The helper is reaped in the background once its reply is whole; its peak counts once it is.
  while (wait(nullptr) > 0 || errno == EINTR) {
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("%ld %ld\n", statusKb("VmHWM") - before, children.ru_maxrss);
  return shown.isNull() ? 1 : 0;
}

// Runs this program again with the arguments after its name and returns what it printed on
// standard output, or nothing when it failed.
std::string childOutput(std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  args.insert(args.begin(), "/proc/self/exe");
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return {};
  }
  char buffer[64] = {};
  const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return buffer;
}

long peakGrowthKb(const char *variant, const std::string &path, long *helperKb = nullptr) {
  long kb = -1, helper = -1;
  if (std::sscanf(childOutput({"--peak", variant, path}).c_str(), "%ld %ld", &kb, &helper) != 2)
    return -1;
  if (helperKb) *helperKb = helper;
  return kb;
}

// Child: runs a program in a child process of its own and prints that child's peak resident set
// in KiB, the figure /usr/bin/time gives. Spawned straight from the benchmark, vipsthumbnail's
// peak read the same 436 MB for every picture.
int peakOf(char **argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

double msOf(Variant variant, const std::string &path);
double median(std::vector<double> v);

bool haveVips() {
  static const bool present = access("/usr/bin/vipsthumbnail", X_OK) == 0;
  return present;
}

std::string vipsOutput() {
  return benchFolder().filePath(QStringLiteral("tintwell-bench-vips.png")).toStdString();
}

// vipsthumbnail's time for one load, in a process of its own (negative when it cannot run).
double vipsMs(const std::string &path) {
  if (!haveVips()) return -1;
  const std::string out = vipsOutput();
  std::string a0 = "vipsthumbnail", a1 = path, a2 = "-s", a3 = "150", a4 = "-o", a5 = out;
  char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, "/usr/bin/vipsthumbnail", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::remove(out.c_str());
  return ms;
}

// vipsthumbnail's peak resident set for one load, in KiB (negative when it cannot run).
long vipsPeakKb(const std::string &path) {
  if (!haveVips()) return -1;
  const std::string out = vipsOutput();
  const std::string printed =
      childOutput({"--peak-of", "/usr/bin/vipsthumbnail", path, "-s", "150", "-o", out});
  std::remove(out.c_str());
  return printed.empty() ? -1 : std::atol(printed.c_str());
}

// The floors: each decoder alone, its rows dropped as they come. Each returns a byte of what it
// read, so that nothing is left out.
unsigned jpegFloor(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  std::vector<unsigned char> row(std::size_t(cinfo.output_width) * cinfo.output_components);
  unsigned seen = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    seen += row[0];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return seen;
}

unsigned pngRowsFloor(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  unsigned seen = 0;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    std::vector<unsigned char> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) {
      png_read_row(png, row.data(), nullptr);
      seen += row[0];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return seen;
}

// zlib's inflate of the PNG's data alone: the file read a block at a time as libpng reads it,
// the IDAT chunks inflated into a small buffer over and over, nothing else looked at.
unsigned inflateFloor(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char in[1 << 15], out[1 << 15], header[8];
  z_stream z{};
  inflateInit(&z);
  unsigned seen = 0;
  bool ok = std::fread(header, 1, 8, f) == 8; // the signature
  while (ok && std::fread(header, 1, 8, f) == 8) {
    std::size_t length = std::size_t(header[0]) << 24 | std::size_t(header[1]) << 16 |
                         std::size_t(header[2]) << 8 | header[3];
    if (std::memcmp(header + 4, "IDAT", 4) != 0) {
      ok = std::fseek(f, long(length + 4), SEEK_CUR) == 0;
      continue;
    }
    while (ok && length > 0) {
      z.avail_in = uInt(std::fread(in, 1, std::min(length, sizeof in), f));
      z.next_in = in;
      ok = z.avail_in > 0;
      length -= z.avail_in;
      while (ok && z.avail_in > 0) {
        z.next_out = out;
        z.avail_out = sizeof out;
        ok = inflate(&z, Z_NO_FLUSH) >= 0;
        seen += out[0];
      }
    }
    ok = ok && std::fseek(f, 4, SEEK_CUR) == 0; // the CRC
  }
  inflateEnd(&z);
  std::fclose(f);
  return seen;
}

unsigned tiffFloor(const std::string &path) {
  TIFF *t = TIFFOpen(path.c_str(), "rm");
  if (!t) return 0;
  std::vector<unsigned char> strip(std::size_t(TIFFStripSize(t)));
  unsigned seen = 0;
  for (tstrip_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
    TIFFReadEncodedStrip(t, i, strip.data(), tmsize_t(strip.size()));
    seen += strip[0];
  }
  TIFFClose(t);
  return seen;
}

unsigned readFileFloor(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<unsigned char> block(1 << 20);
  unsigned seen = 0;
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, block.data(), block.size(), at);
    if (n <= 0) break;
    seen += block[0];
    at += n;
  }
  ::close(fd);
  return seen;
}

// WebP's floor: libwebp's own tool, scaling as it decodes (a process each load, as vips is).
unsigned dwebpFloor(const std::string &path) {
  return dwebp(path).isNull() ? 0 : 1;
}

double msOfFloor(unsigned (*floor)(const std::string &), const std::string &path) {
  const auto start = std::chrono::steady_clock::now();
  static volatile unsigned sink = 0;
  sink = sink + floor(path);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The helper's cost: the helper started for each load, started ahead, and no helper at all.
bool helperAgainstInProcess(int runs) {
  const QDir temp = benchFolder();
  auto at = [&temp](const char *name) { return temp.filePath(QLatin1String(name)).toStdString(); };
  struct Sized {
    const char *title;
    std::string path;
    bool ok;
  };
  std::printf("\nWriting the pictures for the helper's cost...\n");
  std::fflush(stdout);
  const std::vector<Sized> cases = {
      {"JPEG 6000x4000", at("tintwell-bench-h-6000x4000.jpg"), false},
      {"PNG 8000x6000", at("tintwell-bench-h-8000x6000.png"), false},
      {"PNG 1000x1000", at("tintwell-bench-h-1000x1000.png"), false},
      {"PNG 150x150", at("tintwell-bench-h-150x150.png"), false},
      {"JPEG prog 100MP", at("tintwell-bench-h-10000x10000p.jpg"), false},
  };
  if (!writeJpeg(cases[0].path, 6000, 4000) || !writePng(cases[1].path, 8000, 6000) ||
      !writePng(cases[2].path, 1000, 1000) || !writePng(cases[3].path, 150, 150) ||
      !writeJpeg(cases[4].path, 10000, 10000, true)) {
    std::fprintf(stderr, "cannot write the pictures to %s\n", qPrintable(temp.path()));
    return false;
  }
  std::printf("\nSandboxed helper against in-process decoding, median of %d (ms); peak memory of "
              "one load (MB): the program's growth, the helper's own.\n\n",
              runs);
  std::printf("%-16s | %9s %9s %9s | %8s %8s | %8s %8s %8s\n", "picture", "fresh", "ahead",
              "in-proc", "fresh", "ahead", "program", "helper", "in-proc");
  std::printf("%-16s | %9s %9s %9s | %8s %8s | %8s %8s %8s\n", "", "ms", "ms", "ms", "ratio", "+ms",
              "peak MB", "peak MB", "peak MB");
  for (const Sized &c : cases) {
    const int n = std::strstr(c.title, "100MP") ? std::max(1, runs / 2) : runs;
    std::vector<double> fresh, ahead, local;
    for (int i = 0; i < n; ++i) {
      fresh.push_back(msOf(freshHelper, c.path));
      readySpare();
      ahead.push_back(msOf(spareHelper, c.path));
      // That load started the next picture's helper; it gets ready, as while the user looks at
      // the picture, before the in-process load is timed.
      usleep(400 * 1000);
      local.push_back(msOf(inProcess, c.path));
    }
    tintwell::pictures::setSpareHelpers(false);
    long helperKb = -1;
    const long programKb = peakGrowthKb("fresh", c.path, &helperKb);
    const long localKb = peakGrowthKb("inprocess", c.path);
    const double f = median(fresh), a = median(ahead), l = median(local);
    std::printf("%-16s | %9.1f %9.1f %9.1f | %7.2fx %+8.1f | %8.1f %8.1f %8.1f\n", c.title, f, a, l,
                f / l, a - l, programKb / 1024.0, helperKb / 1024.0, localKb / 1024.0);
  }
  std::printf("\n(ratio: the fresh helper's time over in-process; +ms: the helper started ahead "
              "minus in-process)\n");
  for (const Sized &c : cases)
    std::remove(c.path.c_str());
  return true;
}

double msOf(Variant variant, const std::string &path) {
  const auto start = std::chrono::steady_clock::now();
  const QImage shown = variant(path);
  const auto end = std::chrono::steady_clock::now();
  if (shown.isNull()) std::exit(1);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Case {
  const char *title;
  std::string path;
  const char *against; // "scaled" or "full"
  const char *againstTitle;
  const char *floorTitle;
  unsigned (*floor)(const std::string &);
  unsigned (*secondFloor)(const std::string &) = nullptr; // PNG: inflate alone
};

} // namespace

int main(int argc, char **argv) {
  // Before anything else, so that this process is as small as it gets when it forks.
  if (argc >= 3 && std::strcmp(argv[1], "--peak-of") == 0) return peakOf(argv + 2);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  tintwell::pictures::setHelperFolder(QStringLiteral(TINTWELL_HELPER_DIR));
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return measureOnce(argv[2], argv[3]);
  int runs = 5;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));

  const QDir temp = benchFolder();
  auto at = [&temp](const char *name) { return temp.filePath(QLatin1String(name)).toStdString(); };
  const std::vector<Case> cases = {
      {"JPEG 6000x4000", at("tintwell-bench-6000x4000.jpg"), "scaled", "setScaledSize",
       "libjpeg 1/8", jpegFloor},
      {"PNG 8000x6000", at("tintwell-bench-8000x6000.png"), "full", "full+scale", "libpng rows",
       pngRowsFloor, inflateFloor},
      {"BMP 8000x6000", at("tintwell-bench-8000x6000.bmp"), "full", "full+scale", "file read",
       readFileFloor},
      {"TIFF LZW 8000x6000", at("tintwell-bench-8000x6000.tiff"), "full", "full+scale",
       "EncodedStrip", tiffFloor},
      {"WebP 4000x3000", at("tintwell-bench-4000x3000.webp"), "full", "full+scale", "dwebp -scale",
       dwebpFloor},
      {"WebP 8000x6000", at("tintwell-bench-8000x6000.webp"), "full", "full+scale", "dwebp -scale",
       dwebpFloor},
      {"WebP LL 4000x3000", at("tintwell-bench-4000x3000-lossless.webp"), "full", "full+scale",
       "dwebp -scale", dwebpFloor},
      {"WebP LL noise 3400", at("tintwell-bench-3400x3400-noise.webp"), "full", "full+scale",
       "dwebp -scale", dwebpFloor},
  };
  std::printf("Writing the test pictures...\n");
  std::fflush(stdout);
  if (!writeJpeg(cases[0].path, 6000, 4000) || !writePng(cases[1].path, 8000, 6000) ||
      !writeBmp(cases[2].path, 8000, 6000) || !writeTiff(cases[3].path, 8000, 6000) ||
      !writeWebp(cases[4].path, 4000, 3000) || !writeWebp(cases[5].path, 8000, 6000) ||
      !writeWebp(cases[6].path, 4000, 3000, true) ||
      !writeWebp(cases[7].path, 3400, 3400, true, true)) {
    std::fprintf(stderr, "cannot write the test pictures to %s\n", qPrintable(temp.path()));
    return 1;
  }

  std::printf(
      "\nLoad to shown (fitted 150 px), median of %d, the variants taken in turn; peak "
      "memory of one load in a fresh process (the loader's: the program's growth and its helper's "
      "peak).\nThe loader's budget: %zu MB of working "
      "memory.%s\n\n",
      runs, std::size_t(tintwell::pictures::kLoadMemoryBudget >> 20),
      haveVips() ? "" : " (vipsthumbnail is not installed: its columns are left out.)");
  std::printf("%-18s %6s | %8s %8s | %-13s %8s | %8s | %-12s %8s | %7s %7s %7s %7s | %7s %7s "
              "%7s\n",
              "picture", "file", "loader", "ahead", "Qt", "", "vips", "floor", "", "Qt/", "vips/",
              "loader/", "ahead/", "loader", "Qt", "vips");
  std::printf("%-18s %6s | %8s %8s | %-13s %8s | %8s | %-12s %8s | %7s %7s %7s %7s | %7s %7s "
              "%7s\n",
              "", "MB", "ms", "ms", "", "ms", "ms", "", "ms", "loader", "loader", "floor", "floor",
              "peak MB", "peak MB", "peak MB");
  bool withinBudget = true;
  std::vector<std::pair<const Case *, double>> inflates;
  for (const Case &c : cases) {
    if (c.floor == dwebpFloor && access(kDwebp, X_OK) != 0) {
      std::printf("%-18s (left out: dwebp, its floor, is not installed: Debian's webp package)\n",
                  c.title);
      continue;
    }
    long helperKb = -1;
    const long loaderKb = peakGrowthKb("loader", c.path, &helperKb);
    const long otherKb = peakGrowthKb(c.against, c.path);
    const long vipsKb = vipsPeakKb(c.path);
    std::vector<double> loaderMs, aheadMs, otherMs, vipsTimes, floorMs, secondMs;
    for (int i = 0; i < runs; ++i) {
      loaderMs.push_back(msOf(loader, c.path));
      readySpare();
      aheadMs.push_back(msOf(spareHelper, c.path));
      tintwell::pictures::setSpareHelpers(false);
      otherMs.push_back(msOf(variantNamed(c.against), c.path));
      if (haveVips()) vipsTimes.push_back(vipsMs(c.path));
      floorMs.push_back(msOfFloor(c.floor, c.path));
      if (c.secondFloor) secondMs.push_back(msOfFloor(c.secondFloor, c.path));
    }
    const double l = median(loaderMs), a = median(aheadMs), o = median(otherMs),
                 f = median(floorMs);
    const double v = vipsTimes.empty() ? -1 : median(vipsTimes);
    const double fileMb = double(QFileInfo(QString::fromStdString(c.path)).size()) / (1 << 20);
    std::printf("%-18s %6.1f | %8.1f %8.1f | %-13s %8.1f | %8.1f | %-12s %8.1f | %6.2fx %6.2fx "
                "%6.2fx %6.2fx | %7.1f %7.1f %7.1f\n",
                c.title, fileMb, l, a, c.againstTitle, o, v, c.floorTitle, f, o / l, v / l, l / f,
                a / f, (loaderKb + helperKb) / 1024.0, otherKb / 1024.0, vipsKb / 1024.0);
    if (!secondMs.empty()) inflates.emplace_back(&c, median(secondMs));
    withinBudget = withinBudget && loaderKb >= 0 && loaderKb < 64 * 1024;
  }
  for (const auto &[c, ms] : inflates)
    std::printf("%-18s zlib inflate of the data alone: %.1f ms\n", c->title, ms);
  std::printf(
      "\n(loader: a helper started for the load; ahead: the helper started ahead and waiting, as "
      "the program runs it. Qt/loader, vips/loader: the other's time over the loader's, above 1 = "
      "the loader is faster; loader/floor, ahead/floor: the loader's time over its decoder's "
      "floor)\n");
  std::printf("Every load within 64 MB above idle: %s\n", withinBudget ? "yes" : "NO");
  for (const Case &c : cases)
    std::remove(c.path.c_str());
  const bool helperRan = helperAgainstInProcess(runs);
  return withinBudget && helperRan ? 0 : 1;
}
