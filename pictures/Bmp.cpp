// Bitmaps (BMP), decoded row by row straight into the box scaler: uncompressed 1, 4, 8, 16, 24
// and 32 bits a pixel (with or without bit-field masks) and RLE8/RLE4, bottom-up or top-down.
// The bottom-left pixel's colour is read first, so the transparency rule applies to each row as
// it streams. A header announcing more pixels than the data can hold is refused before decoding.

#include "Format.h"
#include "Loaded.h"
#include "Stream.h"
#include "Transparency.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tintwell::pictures {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

QString damaged(const char *why) {
  return QStringLiteral("The bitmap is damaged: %1.").arg(QLatin1String(why));
}

// A channel mask: where it sits and how wide it is, to expand a field to 8 bits.
struct Mask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Mask(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::popcount(m >> shift);
    if (bits > 8) { // keep the top 8 bits of wider fields
      shift += bits - 8;
      bits = 8;
    }
  }
  unsigned get(std::uint32_t v) const {
    if (bits == 0) return 0;
    const unsigned field = (v >> shift) & ((1u << bits) - 1);
    // Replicate the bits to fill 8 (5 bits 0x1F become 0xFF).
    unsigned out = field << (8 - bits);
    for (int have = bits; have < 8; have *= 2)
      out |= out >> have;
    return out & 0xFF;
  }
};

struct Header {
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t pixelsAt = 0;
  Mask red, green, blue, alpha;
  std::vector<QRgb> palette;
};

// Reads and checks the headers and the palette. Returns an error sentence or empty.
QString readHeader(ByteSource &source, Header &h) {
  unsigned char b[14 + 124] = {};
  const std::int64_t got = source.readAt(0, b, sizeof b);
  if (got < 14 + 12) return damaged("its header is cut short");
  const std::uint32_t infoSize = le32(b, 14);
  if (infoSize < 12 || (infoSize > 12 && infoSize < 16))
    return damaged("its header has an unknown size");
  if (got < 14 + std::int64_t(std::min<std::uint32_t>(infoSize, 124)))
    return damaged("its header is cut short");
  std::uint32_t colours = 0;
  bool coreHeader = infoSize == 12;
  if (coreHeader) {
    h.width = le16(b, 18);
    h.height = le16s(b, 20);
    h.bitCount = le16(b, 24);
  } else {
    h.width = le32s(b, 18);
    h.height = le32s(b, 22);
    h.bitCount = le16(b, 28);
    h.compression = infoSize >= 20 ? le32(b, 30) : kRgb;
    colours = infoSize >= 36 ? le32(b, 46) : 0;
  }
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width <= 0 || h.height <= 0) return damaged("its header gives no size");
  if (QString why = streamedSizeRefusal(h.width, h.height); !why.isEmpty()) return why;

  const int bpp = h.bitCount;
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  if (h.compression == kRle8 && bpp != 8) return damaged("its RLE8 data is not 8 bits a pixel");
  if (h.compression == kRle4 && bpp != 4) return damaged("its RLE4 data is not 4 bits a pixel");
  if (rle && h.topDown) return damaged("compressed rows cannot run top-down");
  const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  if (fields && bpp != 16 && bpp != 32) return damaged("its colour masks need 16 or 32 bits");
  if (h.compression != kRgb && !rle && !fields)
    return QStringLiteral("The bitmap uses a compression that cannot be shown (type %1).")
        .arg(h.compression);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return damaged("its bit count is not one bitmaps use");

  std::int64_t afterHeader = 14 + infoSize;
  if (fields) {
    std::array<std::uint32_t, 4> m{};
    if (infoSize >= 52) { // the masks are part of a V2..V5 header
      for (int i = 0; i < (infoSize >= 56 ? 4 : 3); ++i)
        m[std::size_t(i)] = le32(b, std::size_t(54 + 4 * i));
    } else { // they follow a 40-byte header
      unsigned char extra[16] = {};
      const int count = h.compression == kAlphaBitFields ? 4 : 3;
      if (source.readAt(afterHeader, extra, 4 * count) != 4 * count)
        return damaged("its colour masks are missing");
      for (int i = 0; i < count; ++i)
        m[std::size_t(i)] = le32(extra, std::size_t(4 * i));
      afterHeader += 4 * count;
    }
    h.red = Mask(m[0]);
    h.green = Mask(m[1]);
    h.blue = Mask(m[2]);
    h.alpha = Mask(m[3]);
  } else if (bpp == 16) {
    h.red = Mask(0x7C00);
    h.green = Mask(0x03E0);
    h.blue = Mask(0x001F);
  }

  if (bpp <= 8) {
    const std::uint32_t most = 1u << bpp;
    if (colours == 0 || colours > most) colours = most;
    const int entry = coreHeader ? 3 : 4;
    std::vector<unsigned char> raw(std::size_t(colours) * std::size_t(entry));
    const std::int64_t read = source.readAt(afterHeader, raw.data(), std::int64_t(raw.size()));
    const std::uint32_t present = std::uint32_t(std::max<std::int64_t>(read, 0) / entry);
    if (present == 0) return damaged("its colour table is missing");
    h.palette.assign(most, qRgb(0, 0, 0));
    for (std::uint32_t i = 0; i < present; ++i)
      h.palette[i] = qRgb(raw[i * entry + 2], raw[i * entry + 1], raw[i * entry]);
    afterHeader += std::int64_t(colours) * entry;
  }
  // Pixel data said to start inside the header is taken to follow the colour table.
  h.pixelsAt = le32(b, 10);
  if (h.pixelsAt < 14 + std::int64_t(infoSize))
    h.pixelsAt = std::uint32_t(std::min<std::int64_t>(afterHeader, 0xFFFFFFFF));
  return {};
}

// Expands one stored row of an uncompressed bitmap to ARGB.
void expandRow(const Header &h, const unsigned char *in, QRgb *out) {
  const std::int64_t w = h.width;
  switch (h.bitCount) {
  case 1:
    for (std::int64_t x = 0; x < w; ++x)
      out[x] = h.palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
    break;
  case 4:
    for (std::int64_t x = 0; x < w; ++x)
      out[x] = h.palette[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    break;
  case 8:
    for (std::int64_t x = 0; x < w; ++x)
      out[x] = h.palette[in[x]];
    break;
  case 24:
    for (std::int64_t x = 0; x < w; ++x)
      out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
    break;
  case 16:
  case 32: {
    const bool wide = h.bitCount == 32;
    const bool masked = h.red.mask != 0 || h.green.mask != 0 || h.blue.mask != 0;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::uint32_t v = wide ? le32(in, std::size_t(4 * x)) : le16(in, std::size_t(2 * x));
      if (!masked) { // 32 bits, no masks: B G R and an unused byte
        out[x] = 0xFF000000u | (v & 0x00FFFFFF);
        continue;
      }
      const unsigned a = h.alpha.mask ? h.alpha.get(v) : 255;
      out[x] = qRgba(int(h.red.get(v)), int(h.green.get(v)), int(h.blue.get(v)), int(a));
    }
    break;
  }
  default: break;
  }
}

// 24 bits, or 32 without masks: the stored rows are what the scaler sums, read a block of
// rows at a time.
QString decodeOpaque(ByteSource &source, const Header &h, std::int64_t stride,
                     BoxScaler::Layout layout, BoxScaler &scaler, const std::stop_token &stop) {
  constexpr std::int64_t kBlockBytes = 1 << 20;
  const std::int64_t rowsPerBlock = std::max<std::int64_t>(1, kBlockBytes / stride);
  std::vector<unsigned char> block(std::size_t(std::min(rowsPerBlock, h.height) * stride));
  for (std::int64_t i = 0; i < h.height; i += rowsPerBlock) {
    if (stop.stop_requested()) return {};
    const std::int64_t rows = std::min(rowsPerBlock, h.height - i);
    if (source.readAt(h.pixelsAt + i * stride, block.data(), rows * stride) != rows * stride)
      return damaged("its pixel data is cut short");
    for (std::int64_t j = 0; j < rows; ++j)
      scaler.addOpaqueRow(int(h.topDown ? i + j : h.height - 1 - (i + j)),
                          block.data() + j * stride, layout);
  }
  return {};
}

QString decodeUncompressed(ByteSource &source, const Header &h, BoxScaler &scaler,
                           const std::stop_token &stop) {
  const std::int64_t stride = ((h.width * h.bitCount + 31) / 32) * 4;
  const std::int64_t need = stride * h.height;
  const std::int64_t have = source.size() - h.pixelsAt;
  if (have < need)
    return QStringLiteral("The bitmap is damaged: its header announces %1 by %2 pixels, which "
                          "need %3 bytes of pixel data, but the file holds %4.")
        .arg(h.width)
        .arg(h.height)
        .arg(need)
        .arg(std::max<std::int64_t>(have, 0));
  std::vector<unsigned char> stored(std::size_t(stride) + 4);
  std::vector<QRgb> row(std::size_t(h.width));
  // The bottom-left pixel first: the key for every row.
  const std::int64_t bottomRow = h.topDown ? h.height - 1 : 0;
  if (source.readAt(h.pixelsAt + bottomRow * stride, stored.data(), stride) != stride)
    return damaged("its pixel data cannot be read");
  expandRow(h, stored.data(), row.data());
  scaler.setKey(transparencyKey(row[0], h.bitCount == 1));

  const bool unmasked32 = h.bitCount == 32 && h.red.mask == 0 && h.green.mask == 0 &&
                          h.blue.mask == 0 && h.alpha.mask == 0;
  if (h.bitCount == 24 || unmasked32)
    return decodeOpaque(source, h, stride,
                        h.bitCount == 24 ? BoxScaler::Layout::Bgr : BoxScaler::Layout::Bgrx, scaler,
                        stop);
  SourceReader reader(source, h.pixelsAt);
  for (std::int64_t i = 0; i < h.height; ++i) {
    if ((i & 63) == 0 && stop.stop_requested()) return {};
    if (!reader.read(stored.data(), stride)) return damaged("its pixel data is cut short");
    expandRow(h, stored.data(), row.data());
    scaler.addRow(int(h.topDown ? i : h.height - 1 - i), row.data(), int(h.width));
  }
  return {};
}

// RLE8 and RLE4: runs go into the scaler as runs, so that a few bytes announcing a large picture
// cost time by the runs they hold, not by the pixels they cover. Pixels the data skips (delta and
// end codes) take colour 0 of the table, as the rows would hold before anything is drawn.
class RleDecoder {
public:
  RleDecoder(const Header &h, BoxScaler &scaler) : h_(h), scaler_(scaler) {}

  QString decode(ByteSource &source, const std::stop_token &stop) {
    SourceReader reader(source, h_.pixelsAt);
    const bool four = h_.compression == kRle4;
    unsigned char pair[2];
    unsigned char literal[256];
    while (row_ < h_.height) {
      if ((++steps_ & 1023) == 0 && stop.stop_requested()) return {};
      if (!reader.read(pair, 2)) break; // cut short: the rest stays blank
      if (pair[0] > 0) {                // a run of pair[0] pixels
        const QRgb a = colour(four ? pair[1] >> 4 : pair[1]);
        const QRgb b = colour(four ? pair[1] & 0xF : pair[1]);
        if (a == b) {
          put(a, pair[0]);
        } else {
          for (int i = 0; i < pair[0]; ++i)
            put(i % 2 == 0 ? a : b, 1);
        }
        continue;
      }
      if (pair[1] == 0) { // end of row
        endRow();
        continue;
      }
      if (pair[1] == 1) break; // end of bitmap
      if (pair[1] == 2) {      // delta
        unsigned char d[2];
        if (!reader.read(d, 2)) break;
        const std::int64_t target = x_ + d[0];
        for (int i = 0; i < d[1] && row_ < h_.height; ++i)
          endRow(); // the rest of each row passed over stays blank
        put(colour(0), int(std::min<std::int64_t>(target, h_.width) - x_));
        continue;
      }
      // Absolute mode: pair[1] literal pixels, padded to a 16-bit boundary.
      const int count = pair[1];
      const int bytes = four ? (count + 1) / 2 : count;
      if (!reader.read(literal, bytes + (bytes & 1))) break;
      for (int i = 0; i < count; ++i)
        put(colour(four ? (literal[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xF : literal[i]), 1);
    }
    // Whatever the data did not reach stays blank.
    if (row_ < h_.height) {
      endRow();
      blank_ += h_.height - row_;
      row_ = h_.height;
    }
    flushBlank();
    return {};
  }

private:
  QRgb colour(unsigned index) const { return h_.palette[index % h_.palette.size()]; }
  int y() const { return int(h_.height - 1 - row_); }
  void ensureKey(QRgb firstPixel) {
    if (keyed_) return;
    scaler_.setKey(transparencyKey(firstPixel, h_.bitCount == 1));
    keyed_ = true;
  }
  // n pixels of one colour at the current position (clipped to the row).
  void put(QRgb c, int n) {
    if (row_ >= h_.height || n <= 0) return;
    // The first pixel decided is the bottom-left one unless the data skipped it.
    ensureKey(row_ == 0 && x_ == 0 && blank_ == 0 ? c : colour(0));
    flushBlank();
    const int count = int(std::min<std::int64_t>(n, h_.width - x_));
    if (count > 0) scaler_.addRun(y(), int(x_), count, c);
    x_ += n;
  }
  void endRow() {
    if (row_ >= h_.height) return;
    if (x_ == 0) { // a row with nothing in it: blank rows go to the scaler together
      ++blank_;
      ++row_;
      return;
    }
    if (x_ < h_.width) put(colour(0), int(h_.width - x_));
    ++row_;
    x_ = 0;
  }
  // The blank rows passed over so far (those below row_), in one go.
  void flushBlank() {
    if (blank_ == 0) return;
    ensureKey(colour(0));
    const std::int64_t top = h_.height - (row_ - blank_); // one past the first blank row's y
    scaler_.addRows(int(top - blank_), int(top), colour(0));
    blank_ = 0;
  }

  const Header &h_;
  BoxScaler &scaler_;
  std::int64_t row_ = 0, x_ = 0; // row_ counts from the bottom
  std::int64_t blank_ = 0;       // blank rows just below row_, not yet in the scaler
  bool keyed_ = false;
  unsigned steps_ = 0;
};

} // namespace

StreamResult decodeBmp(ByteSource &source, const TargetFor &targetFor,
                       const std::stop_token &stop) {
  StreamResult r;
  Header h;
  r.error = readHeader(source, h);
  if (!r.error.isEmpty()) return r;
  r.natural = QSize(int(h.width), int(h.height));
  BoxScaler scaler(r.natural, workingSize(r.natural, targetFor(r.natural)));
  if (!scaler.ok()) {
    r.error = QLatin1String(kNotEnoughMemoryError);
    return r;
  }
  if (h.compression == kRle8 || h.compression == kRle4)
    r.error = RleDecoder(h, scaler).decode(source, stop);
  else
    r.error = decodeUncompressed(source, h, scaler, stop);
  if (r.error.isEmpty()) r.image = scaler.result();
  return r;
}

} // namespace tintwell::pictures
