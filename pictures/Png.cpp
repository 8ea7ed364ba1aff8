// PNG through libpng, one row at a time into the box scaler: libpng's own buffers are a row or
// two, so a 320 KB file of 8000 by 6000 pixels costs what its shown size costs. Interlaced
// (Adam7) files go through pass by pass, each pass's pixels landing where they belong.

#include "Format.h"
#include "Loaded.h"
#include "Stream.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <png.h>

namespace tintwell::pictures {
namespace {

// libpng reports errors by a longjmp: the function that sets the jump point holds nothing with
// a destructor, and everything it touches lives in this trivially destructible block.
struct PngState {
  png_structp png;
  png_infop info;
  SourceReader *reader;
  BoxScaler *scaler;
  QRgb *row;
  const std::stop_token *stop;
  char message[160];
  bool stopped;
};
static_assert(std::is_trivially_destructible_v<PngState>);

extern "C" {

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto *state = static_cast<PngState *>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void readPngData(png_structp png, png_bytep out, png_size_t length) {
  auto *state = static_cast<PngState *>(png_get_io_ptr(png));
  if (!state->reader->read(out, std::int64_t(length))) png_error(png, "the file is cut short");
}

} // extern "C"

// Reads the header and sets up the transformations: 8-bit B G R A (ARGB32 in memory) for pictures
// with alpha or interlaced ones; for the others (most photographs and screenshots) the layout the
// scaler sums as it is, 8-bit R G B or gray.
bool readPngHeader(PngState *s, png_uint_32 *width, png_uint_32 *height, int *interlace,
                   bool *opaque) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_read_fn(s->png, s, readPngData);
  png_set_user_limits(s->png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(s->png, 8u << 20); // text, ICC profiles and the like
  png_set_chunk_cache_max(s->png, 1000);
  png_read_info(s->png, s->info);
  int depth = 0, colour = 0;
  png_get_IHDR(s->png, s->info, width, height, &depth, &colour, interlace, nullptr, nullptr);
  png_set_expand(s->png); // palette to RGB, small grays to 8 bits, tRNS to alpha
  png_set_strip_16(s->png);
  *opaque = (colour & PNG_COLOR_MASK_ALPHA) == 0 &&
            !png_get_valid(s->png, s->info, PNG_INFO_tRNS) && *interlace == PNG_INTERLACE_NONE;
  if (*opaque) return true;
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(s->png);
  png_set_bgr(s->png);
  if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(s->png, s->info, PNG_INFO_tRNS))
    png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
  return true;
}

bool readPngRows(PngState *s, png_uint_32 width, png_uint_32 height, bool interlaced) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_update_info(s->png, s->info);
  if (png_get_rowbytes(s->png, s->info) != png_size_t(width) * 4)
    png_error(s->png, "unexpected row layout");
  auto *bytes = reinterpret_cast<png_bytep>(s->row);
  unsigned rowsRead = 0;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || rows == 0) continue; // libpng passes over empty passes too
    const int x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
    const int dx = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
    for (png_uint_32 r = 0; r < rows; ++r) {
      if ((++rowsRead & 63) == 0 && s->stop->stop_requested()) {
        s->stopped = true;
        return true;
      }
      png_read_row(s->png, bytes, nullptr);
      const png_uint_32 y =
          interlaced ? PNG_PASS_START_ROW(pass) + r * PNG_PASS_ROW_OFFSET(pass) : r;
      s->scaler->addRow(int(y), s->row, int(columns), x0, dx);
    }
  }
  return true;
}

// Rows of an opaque, non-interlaced picture: R G B or gray, straight into the scaler.
bool readOpaquePngRows(PngState *s, png_uint_32 width, png_uint_32 height) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_update_info(s->png, s->info);
  const png_size_t rowBytes = png_get_rowbytes(s->png, s->info);
  const bool gray = png_get_channels(s->png, s->info) == 1;
  if (rowBytes != png_size_t(width) * (gray ? 1 : 3)) png_error(s->png, "unexpected row layout");
  auto *bytes = reinterpret_cast<png_bytep>(s->row);
  const BoxScaler::Layout layout = gray ? BoxScaler::Layout::Gray : BoxScaler::Layout::Rgb;
  for (png_uint_32 y = 0; y < height; ++y) {
    if ((y & 63) == 63 && s->stop->stop_requested()) {
      s->stopped = true;
      return true;
    }
    png_read_row(s->png, bytes, nullptr);
    s->scaler->addOpaqueRow(int(y), bytes, layout);
  }
  return true;
}

class PngGuard {
public:
  explicit PngGuard(PngState *s) : s_(s) {}
  ~PngGuard() {
    if (s_->png) png_destroy_read_struct(&s_->png, s_->info ? &s_->info : nullptr, nullptr);
  }
  PngGuard(const PngGuard &) = delete;
  PngGuard &operator=(const PngGuard &) = delete;

private:
  PngState *s_;
};

QString pngFailure(const PngState &s) {
  QString reason = QString::fromLocal8Bit(s.message).trimmed();
  if (reason.isEmpty()) reason = QStringLiteral("unknown error");
  if (reason.endsWith(u'.')) reason.chop(1);
  return QStringLiteral("The PNG picture is damaged or unsupported: %1.").arg(reason);
}

} // namespace

StreamResult decodePng(ByteSource &source, const TargetFor &targetFor,
                       const std::stop_token &stop) {
  StreamResult r;
  SourceReader reader(source, 0);
  PngState state{};
  state.reader = &reader;
  state.stop = &stop;
  const PngGuard guard(&state);
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (state.png) state.info = png_create_info_struct(state.png);
  if (!state.png || !state.info) {
    r.error = QLatin1String(kNotEnoughMemoryError);
    return r;
  }
  png_uint_32 width = 0, height = 0;
  int interlace = 0;
  bool opaque = false;
  if (!readPngHeader(&state, &width, &height, &interlace, &opaque)) {
    r.error = pngFailure(state);
    return r;
  }
  r.error = streamedSizeRefusal(width, height);
  if (!r.error.isEmpty()) return r;
  r.natural = QSize(int(width), int(height));
  BoxScaler scaler(r.natural, workingSize(r.natural, targetFor(r.natural)));
  std::vector<QRgb> row(width);
  if (!scaler.ok()) {
    r.error = QLatin1String(kNotEnoughMemoryError);
    return r;
  }
  state.scaler = &scaler;
  state.row = row.data();
  if (opaque ? !readOpaquePngRows(&state, width, height)
             : !readPngRows(&state, width, height, interlace != PNG_INTERLACE_NONE)) {
    r.error = pngFailure(state);
    return r;
  }
  if (!state.stopped) r.image = scaler.result();
  return r;
}

} // namespace tintwell::pictures
