/*
 * Shrinks a picture to its shown size while it is being decoded, by averaging boxes of source
 * pixels into cells, so memory follows the target size and a row or so of source rather than the
 * whole picture. Decoders pull bytes through a SourceReader over a file descriptor or a byte
 * array, then hand rows, runs or bands to a BoxScaler in source coordinates. Pixels with alpha go
 * straight into the cells, while opaque rows first gather in a pending batch that is flushed into
 * the cells later. Calling result() last flushes that batch and divides the sums. The size helpers
 * at the end are for use before a scaler is built.
 */
#include "Stream.h"

#include "Format.h"
#include "Transparency.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tintwell::pictures {
namespace {

// A cell stops taking samples at 2^24 of them (its sums would overflow); by then its mean is
// settled. Only extreme aspect ratios get there.
constexpr std::uint32_t kMaxSamples = 1u << 24;

// Opaque rows are summed in 16 bits a byte: 257 rows of 255 fill them.
constexpr int kRowsPerSum = 257;

// Where red, green and blue sit in a pixel of the layout.
struct Offsets {
  int r, g, b;
};
// Gray maps all three colours to byte 0, so callers can read or sum r, g and b the same way for
// every layout.
Offsets offsetsOf(BoxScaler::Layout layout) {
  switch (layout) {
  case BoxScaler::Layout::Rgb: return {0, 1, 2};
  case BoxScaler::Layout::Bgr:
  case BoxScaler::Layout::Bgrx: return {2, 1, 0};
  case BoxScaler::Layout::Gray: return {0, 0, 0};
  }
  return {0, 0, 0};
}

QRgb pixelAt(const unsigned char *p, BoxScaler::Layout layout) {
  const Offsets o = offsetsOf(layout);
  return qRgb(p[o.r], p[o.g], p[o.b]);
}

// sums[i] += bytes[i] for n bytes, in blocks of fixed length so that the compiler's cheapest
// vectoriser (GCC's at -O2) takes the loop whole; twice as wide where the processor has AVX2,
// chosen once when the program loads.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void addBytes(std::uint16_t *__restrict sums, const unsigned char *__restrict bytes,
              std::size_t n) {
  // The 16-bit sums cannot wrap because addOpaqueRow flushes after 257 rows, and 257 x 255 is
  // exactly 65535.
  constexpr std::size_t kBlock = 32;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (std::size_t j = 0; j < kBlock; ++j)
      sums[i + j] = std::uint16_t(sums[i + j] + bytes[i + j]);
  for (; i < n; ++i)
    sums[i] = std::uint16_t(sums[i] + bytes[i]);
}

} // namespace

// Returns how many bytes were read, which is less than n at the end of the file or on a read
// error; the two look alike to the caller. An offset outside the file gives 0. pread leaves the
// descriptor's own position alone, so reads at different offsets do not disturb each other.
std::int64_t FdSource::readAt(std::int64_t offset, void *into, std::int64_t n) {
  if (offset < 0 || n <= 0 || offset >= size_) return 0;
  std::int64_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd_, static_cast<char *>(into) + got, std::size_t(n - got), off_t(offset + got));
    // A signal can interrupt the read before any byte arrives; this is no failure, so the same
    // range is tried again.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += r;
  }
  return got;
}

std::int64_t MemorySource::readAt(std::int64_t offset, void *into, std::int64_t n) {
  if (offset < 0 || n <= 0 || offset >= bytes_.size()) return 0;
  const std::int64_t count = std::min<std::int64_t>(n, bytes_.size() - offset);
  std::memcpy(into, bytes_.constData() + offset, std::size_t(count));
  return count;
}

// Fills as much of the request as the source can give and returns the count, short only when the
// source runs out or fails. Here at_ is the source offset after the bytes already fetched, so it
// runs ahead of the caller by the unread part of the buffer, end_ - next_.
std::int64_t SourceReader::readSome(void *into, std::int64_t n) {
  auto *out = static_cast<unsigned char *>(into);
  std::int64_t got = 0;
  while (got < n) {
    if (next_ == end_) {
      // Reached only with the buffer drained, so going around it cannot put bytes out of order.
      // One such read ends the loop, whether or not it was complete.
      if (n - got >= std::int64_t(sizeof buffer_)) { // large reads go straight through
        const std::int64_t r = source_.readAt(at_, out + got, n - got);
        at_ += r;
        got += r;
        break;
      }
      const std::int64_t r = source_.readAt(at_, buffer_, sizeof buffer_);
      if (r <= 0) break;
      at_ += r;
      next_ = 0;
      end_ = int(r);
    }
    const int take = int(std::min<std::int64_t>(end_ - next_, n - got));
    std::memcpy(out + got, buffer_ + next_, std::size_t(take));
    next_ += take;
    got += take;
  }
  return got;
}

// All or nothing for the caller's purposes: a short read returns false, although the bytes that
// did arrive have been written and consumed.
bool SourceReader::read(void *into, std::int64_t n) {
  return readSome(into, n) == n;
}

BoxScaler::BoxScaler(QSize sourceSize, QSize target) : source_(sourceSize), target_(target) {
  // An empty size leaves cells_ empty, which the adding methods and result() take as the sign to
  // do nothing.
  if (source_.isEmpty() || target_.isEmpty()) return;
  cells_.assign(std::size_t(target_.width()) * std::size_t(target_.height()), Cell{});
  // A box is at most ceil(w / tw) columns by ceil(h / th) rows.
  const std::int64_t boxWidth = (source_.width() + target_.width() - 1) / target_.width(),
                     boxHeight = (source_.height() + target_.height() - 1) / target_.height();
  // When even the largest box stays within the sample cap, opaque rows can be summed in batches
  // without checking it, provided no source pixel is added twice.
  cellsNeverFull_ = boxWidth * boxHeight <= std::int64_t(kMaxSamples);
}

// The key is compared before premultiplying, since that would change the colour of a translucent
// pixel. A match becomes transparent black but still counts as a sample, so it lowers the cell's
// alpha.
QRgb BoxScaler::prepared(QRgb pixel, bool premultiplied) const {
  if (keyed_ && isKeyColour(pixel, key_)) return 0;
  return premultiplied ? pixel : qPremultiply(pixel);
}

// Adds count copies of a premultiplied pixel. At the cap a sum is at most 2^24 x 255 = 4278190080,
// which still fits in 32 bits; a count that would pass the cap is cut to what is left.
void BoxScaler::add(Cell &c, QRgb p, std::uint32_t count) {
  if (c.n >= kMaxSamples) return;
  count = std::min(count, kMaxSamples - c.n);
  c.b += (p & 0xFF) * count;
  c.g += ((p >> 8) & 0xFF) * count;
  c.r += ((p >> 16) & 0xFF) * count;
  c.a += (p >> 24) * count;
  c.n += count;
}

// Pixel i belongs to source column x0 + i * dx, which lets an interlaced pass place its sparse
// pixels. x0 must not be negative and dx must be positive, as the walk only moves right. Pixels
// past the right edge are dropped.
void BoxScaler::addRow(int y, const QRgb *pixels, int n, int x0, int dx, bool premultiplied) {
  if (cells_.empty() || y < 0 || y >= source_.height() || n <= 0) return;
  Cell *row = cells_.data() + std::size_t(rowOf(y)) * std::size_t(target_.width());
  const std::int64_t w = source_.width(), tw = target_.width();
  std::int64_t x = x0;
  // Only the first column is looked up; later ones follow from the boundaries. With w = 10 and tw
  // = 4 the boundaries are 3, 5, 8 and 10, so the boxes are 3, 2, 3 and 2 columns wide.
  int column = columnOf(x);
  // The first source column of the next target column: ceil((column + 1) * w / tw).
  std::int64_t next = ((column + 1) * w + tw - 1) / tw;
  for (int i = 0; i < n && x < w; ++i, x += dx) {
    // A loop rather than a single step, because a large dx can jump over several target columns at
    // once.
    while (x >= next) {
      ++column;
      next = ((column + 1) * w + tw - 1) / tw;
    }
    add(row[column], prepared(pixels[i], premultiplied), 1);
  }
}

// Adds one unpremultiplied colour for n columns, clipped to the row at both ends. The work goes by
// target columns touched, not by pixels.
void BoxScaler::addRun(int y, int x0, int n, QRgb colour) {
  if (cells_.empty() || y < 0 || y >= source_.height() || n <= 0) return;
  Cell *row = cells_.data() + std::size_t(rowOf(y)) * std::size_t(target_.width());
  const QRgb p = prepared(colour, false);
  const std::int64_t w = source_.width(), tw = target_.width();
  std::int64_t x = std::max(0, x0);
  const std::int64_t end = std::min<std::int64_t>(std::int64_t(x0) + n, w);
  while (x < end) {
    const int column = columnOf(x);
    const std::int64_t next = std::min(end, ((column + 1) * w + tw - 1) / tw);
    add(row[column], p, std::uint32_t(next - x));
    x = next;
  }
}

// Fills the full-width rows from y0 up to but not including y1, clipped to the picture, one target
// row at a time.
void BoxScaler::addRows(int y0, int y1, QRgb colour) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, source_.height());
  if (cells_.empty() || y0 >= y1) return;
  const std::int64_t h = source_.height(), th = target_.height();
  const QRgb p = prepared(colour, false);
  for (std::int64_t y = y0; y < y1;) {
    const int targetRow = rowOf(y);
    const std::int64_t next = std::min<std::int64_t>(y1, ((targetRow + 1) * h + th - 1) / th);
    const std::int64_t rows = next - y;
    // Each target column of this target row gets rows x (its source columns) samples.
    const std::int64_t w = source_.width(), tw = target_.width();
    Cell *row = cells_.data() + std::size_t(targetRow) * std::size_t(tw);
    for (std::int64_t column = 0; column < tw; ++column) {
      const std::int64_t first = (column * w + tw - 1) / tw,
                         last = ((column + 1) * w + tw - 1) / tw;
      // Capped while still 64 bits wide, because a huge band could exceed what the 32-bit count
      // holds.
      const std::int64_t samples = std::min<std::int64_t>(rows * (last - first), 1 << 24);
      add(row[column], p, std::uint32_t(samples));
    }
    y = next;
  }
}

int BoxScaler::bytesPerPixel(Layout layout) {
  switch (layout) {
  case Layout::Rgb:
  case Layout::Bgr: return 3;
  case Layout::Bgrx: return 4;
  case Layout::Gray: return 1;
  }
  return 1;
}

// Takes one full source row, which must hold width x bytesPerPixel bytes. Its sums reach the cells
// only at a flush, so consecutive rows of the same target row and layout are the cheap case; other
// orders merely flush more often.
void BoxScaler::addOpaqueRow(int y, const unsigned char *pixels, Layout layout) {
  if (cells_.empty() || y < 0 || y >= source_.height()) return;
  const int channels = BoxScaler::bytesPerPixel(layout);
  const std::size_t width = std::size_t(source_.width());
  if (!cellsNeverFull_) { // the cap decides which samples count: a pixel at a time, in order
    std::vector<QRgb> row(width);
    for (std::size_t x = 0; x < width; ++x)
      row[x] = pixelAt(pixels + x * std::size_t(channels), layout);
    addRow(y, row.data(), int(width));
    return;
  }
  const int targetRow = rowOf(y);
  if (pending_.targetRow != targetRow || pending_.layout != layout || pending_.rows == kRowsPerSum)
    flushOpaqueRows();
  // True for a first row and after a flush; the sums must start from zero here or the previous
  // batch would be counted again.
  if (pending_.targetRow < 0) {
    pending_.targetRow = targetRow;
    pending_.layout = layout;
    pending_.sums.assign(width * std::size_t(channels), 0);
    if (keyed_) pending_.keyHits.assign(width, 0);
  }
  addBytes(pending_.sums.data(), pixels, width * std::size_t(channels));
  if (keyed_) {
    if (channels == 1) countKeyHits<1>(pixels, layout);
    if (channels == 3) countKeyHits<3>(pixels, layout);
    if (channels == 4) countKeyHits<4>(pixels, layout);
  }
  ++pending_.rows;
}

namespace {

// Which of n (at most 64) bytes equal the pattern's, a bit each.
std::uint64_t equalBytes(const unsigned char *bytes, const unsigned char *pattern, int n) {
  std::uint64_t equal = 0;
  int i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pattern + i));
    equal |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << i;
  }
#endif
  for (; i < n; ++i)
    equal |= std::uint64_t(bytes[i] == pattern[i]) << i;
  return equal;
}

} // namespace

// Marks the row's pixels of the key colour, 16 pixels at a time: the bytes equal to the key's
// byte in their place, a bit each, then the pixels whose every byte is.
template <int C> void BoxScaler::countKeyHits(const unsigned char *pixels, Layout layout) {
  if (C == 1 && (qRed(key_) != qGreen(key_) || qGreen(key_) != qBlue(key_)))
    return; // a gray pixel never has a colour that is not gray
  constexpr int kBlock = 16;
  const Offsets o = offsetsOf(layout);
  unsigned char keyBytes[kBlock * C] = {};
  std::uint64_t ignored = 0, firstBytes = 0; // a pixel's unused byte; each pixel's first byte
  for (int i = 0; i < kBlock; ++i) {
    keyBytes[i * C + o.r] = std::uint8_t(qRed(key_));
    keyBytes[i * C + o.g] = std::uint8_t(qGreen(key_));
    keyBytes[i * C + o.b] = std::uint8_t(qBlue(key_));
    if (C == 4) ignored |= std::uint64_t(1) << (i * C + 3);
    firstBytes |= std::uint64_t(1) << (i * C);
  }
  const std::size_t width = std::size_t(source_.width());
  std::uint16_t *hits = pending_.keyHits.data();
  std::size_t x = 0;
  for (; x + kBlock <= width; x += kBlock) {
    // The fourth byte of a Bgrx pixel is forced to match, so its content cannot hide a key colour.
    const std::uint64_t equal = equalBytes(pixels + x * C, keyBytes, kBlock * C) | ignored;
    std::uint64_t whole = equal & firstBytes; // pixels whose bytes all equal the key's
    // Each shift brings a pixel's i-th byte onto the bit of its first. With C = 3, pixel 1 owns
    // bits 3, 4 and 5, and bit 3 survives only if all three are set; 3 / 3 then gives back pixel
    // 1.
    for (int i = 1; i < C; ++i)
      whole &= equal >> i;
    if (whole == 0) continue;
    pending_.anyKeyHits = true;
    for (; whole != 0; whole &= whole - 1)
      ++hits[x + std::size_t(std::countr_zero(whole) / C)];
  }
  // The last width % 16 pixels are compared singly, against the first pixel of the key pattern.
  for (; x < width; ++x) {
    const unsigned char *p = pixels + x * C;
    if (p[o.r] == keyBytes[o.r] && p[o.g] == keyBytes[o.g] && p[o.b] == keyBytes[o.b]) {
      ++hits[x];
      pending_.anyKeyHits = true;
    }
  }
}

// Folds the batch into its target row and marks it empty; without a batch it does nothing.
void BoxScaler::flushOpaqueRows() {
  if (pending_.targetRow < 0) return;
  const int channels = BoxScaler::bytesPerPixel(pending_.layout);
  const Offsets o = offsetsOf(pending_.layout);
  const std::int64_t w = source_.width(), tw = target_.width();
  const std::uint32_t rows = std::uint32_t(pending_.rows);
  const std::uint16_t *sums = pending_.sums.data();
  // Without a match in the batch the hit counts are all zero, so reading them is skipped.
  const std::uint16_t *hits = pending_.anyKeyHits ? pending_.keyHits.data() : nullptr;
  Cell *row = cells_.data() + std::size_t(pending_.targetRow) * std::size_t(tw);
  for (std::int64_t column = 0; column < tw; ++column) {
    const std::int64_t first = (column * w + tw - 1) / tw, last = ((column + 1) * w + tw - 1) / tw;
    std::uint32_t r = 0, g = 0, b = 0, keys = 0;
    for (std::int64_t x = first; x < last; ++x) {
      const std::uint16_t *p = sums + x * channels;
      r += p[o.r];
      g += p[o.g];
      b += p[o.b];
      if (hits) keys += hits[x];
    }
    // Pixels of the key colour count as transparent black: their colour comes off again.
    const std::uint32_t count = std::uint32_t(last - first) * rows;
    Cell &c = row[column];
    // Each hit contributed exactly the key's colour, so the subtraction cannot go below zero. With
    // 4 samples and 1 hit, alpha gains 255 x 3 = 765 while n gains 4, for a mean of 191.
    c.r += r - keys * std::uint32_t(qRed(key_));
    c.g += g - keys * std::uint32_t(qGreen(key_));
    c.b += b - keys * std::uint32_t(qBlue(key_));
    c.a += 255 * (count - keys);
    c.n += count;
  }
  pending_.targetRow = -1;
  pending_.rows = 0;
  pending_.anyKeyHits = false;
}

// The image is null if the scaler has no cells or the image cannot be allocated.
QImage BoxScaler::result() {
  if (cells_.empty()) return {};
  flushOpaqueRows();
  QImage image(target_, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  for (int y = 0; y < target_.height(); ++y) {
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    const Cell *row = cells_.data() + std::size_t(y) * std::size_t(target_.width());
    for (int x = 0; x < target_.width(); ++x) {
      const Cell &c = row[x];
      // A cell that received nothing, as when rows were never delivered, stays transparent and
      // must not reach the division.
      if (c.n == 0) {
        out[x] = 0;
        continue;
      }
      // Adding half of n rounds to nearest. Even a full cell stays in range: 4278190080 + 8388608
      // is below 2^32. Averaging premultiplied values keeps each colour no larger than alpha.
      const std::uint32_t half = c.n / 2;
      out[x] = qRgba(int((c.r + half) / c.n), int((c.g + half) / c.n), int((c.b + half) / c.n),
                     int((c.a + half) / c.n));
    }
  }
  return image;
}

// Picks up to twice the target each way, limited by the source, unless the cells at 20 bytes each
// would take over a quarter of the load budget. A 1000 by 100 source with a 320 by 32 target gives
// 640 by 64, or 819200 bytes of cells. The result is never smaller than the target.
QSize workingSize(QSize source, QSize target) {
  const QSize twice = (target * 2).boundedTo(source);
  const std::int64_t cells = std::int64_t(twice.width()) * twice.height();
  if (cells * std::int64_t(sizeof(std::uint32_t) * 5) > std::int64_t(kLoadMemoryBudget / 4))
    return target;
  return twice.expandedTo(target);
}

QString tooManyPixels(std::int64_t width, std::int64_t height, std::int64_t cap) {
  return QStringLiteral("The picture is too large (%1 by %2 pixels; pictures of up to %3 million "
                        "pixels are shown).")
      .arg(width)
      .arg(height)
      .arg(double(cap) / 1e6);
}

// An empty string means the size is accepted. The 64-bit product holds even for two sides of 2^31
// - 1. Width has its own limit because row buffers grow with it however few rows there are.
QString streamedSizeRefusal(std::int64_t width, std::int64_t height) {
  if (width * height > kMaxPicturePixels) return tooManyPixels(width, height);
  if (width > kMaxStreamedWidth)
    return QStringLiteral("The picture is too wide (%1 pixels; pictures up to %2 pixels wide "
                          "are shown).")
        .arg(width)
        .arg(kMaxStreamedWidth);
  return {};
}

} // namespace tintwell::pictures
