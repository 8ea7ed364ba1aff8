#pragma once

// Decoding a picture without ever holding it at full size: the bytes come from a source (a file
// or memory) a block at a time, and the decoded rows go into a box scaler that keeps only the
// shown size. The streamed decoders (PNG through libpng, BMP rows, TIFF strips and tiles through
// libtiff) share these pieces; their working memory does not grow with the picture's pixel count.
// WebP reads its bytes from a source too, but libwebp scales its rows itself (Webp.h).

#include "Format.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace tintwell::pictures {

// Random-access bytes: a file (read with pread, never mapped) or memory.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual std::int64_t size() const = 0;
  // Reads up to n bytes at offset; returns how many were read (0 at the end or on error).
  virtual std::int64_t readAt(std::int64_t offset, void *into, std::int64_t n) = 0;
};

class FdSource final : public ByteSource {
public:
  FdSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  std::int64_t size() const override { return size_; }
  std::int64_t readAt(std::int64_t offset, void *into, std::int64_t n) override;

private:
  int fd_;
  std::int64_t size_;
};

class MemorySource final : public ByteSource {
public:
  explicit MemorySource(const QByteArray &bytes) : bytes_(bytes) {}
  std::int64_t size() const override { return bytes_.size(); }
  std::int64_t readAt(std::int64_t offset, void *into, std::int64_t n) override;

private:
  const QByteArray &bytes_;
};

// Sequential reading with a small buffer.
class SourceReader {
public:
  SourceReader(ByteSource &source, std::int64_t at) : source_(source), at_(at) {}
  // Reads exactly n bytes; false (nothing consumed reliably) when the data ends first.
  bool read(void *into, std::int64_t n);
  // Reads up to n bytes, returns how many.
  std::int64_t readSome(void *into, std::int64_t n);
  std::int64_t position() const { return at_ - (end_ - next_); }

private:
  ByteSource &source_;
  std::int64_t at_; // source offset of buffer_[end_]
  unsigned char buffer_[64 * 1024];
  int next_ = 0, end_ = 0;
};

// Area-averaging downscale from a source of sourceSize to target (each target pixel the mean of
// the source pixels whose box it covers, in premultiplied alpha). Source pixels may arrive in any
// order, a row or a run at a time. Memory: 20 bytes a target pixel.
class BoxScaler {
public:
  BoxScaler(QSize sourceSize, QSize target);
  bool ok() const { return !cells_.empty(); }

  // Pixels whose red, green and blue equal the key's become transparent (the bitmap rule).
  void setKey(QRgb key) {
    key_ = key;
    keyed_ = true;
  }

  // n pixels of source row y, the i-th at x = x0 + i * dx. Non-premultiplied ARGB unless said.
  void addRow(int y, const QRgb *pixels, int n, int x0 = 0, int dx = 1, bool premultiplied = false);
  // n pixels of one colour (non-premultiplied ARGB) from (x0, y) rightwards.
  void addRun(int y, int x0, int n, QRgb colour);
  // Source rows y0..y1-1 all of one colour (non-premultiplied ARGB).
  void addRows(int y0, int y1, QRgb colour);

  // A whole source row of 8-bit opaque pixels in one of these layouts, without a conversion a
  // pixel: the rows of one target row are summed a byte at a time (in a form the compiler
  // vectorises), and go into the target row's cells once that target row is done. The sums are
  // the ones addRow would make (the key included), so the result is the same to the bit.
  enum class Layout { Rgb, Bgr, Bgrx, Gray };
  static int bytesPerPixel(Layout layout);
  void addOpaqueRow(int y, const unsigned char *pixels, Layout layout);

  // ARGB32_Premultiplied at the target size; target pixels that got nothing are transparent.
  QImage result();

private:
  struct Cell {
    std::uint32_t b, g, r, a, n;
  };
  // The opaque rows summed so far for one target row (see addOpaqueRow).
  struct Pending {
    int targetRow = -1;
    int rows = 0;
    Layout layout = Layout::Rgb;
    std::vector<std::uint16_t> sums;    // per source byte
    std::vector<std::uint16_t> keyHits; // per source pixel: the rows where it had the key colour
    bool anyKeyHits = false;
  };
  void flushOpaqueRows();
  template <int C> void countKeyHits(const unsigned char *pixels, Layout layout);
  void add(Cell &c, QRgb premultiplied, std::uint32_t count);
  int columnOf(std::int64_t x) const { return int(x * target_.width() / source_.width()); }
  int rowOf(std::int64_t y) const { return int(y * target_.height() / source_.height()); }
  QRgb prepared(QRgb pixel, bool premultiplied) const;

  QSize source_, target_;
  std::vector<Cell> cells_;
  QRgb key_ = 0;
  bool keyed_ = false;
  bool cellsNeverFull_ = false; // no cell's box reaches the sample cap: sums may go in at once
  Pending pending_;
};

// The size to box-average to on the way to target: twice the target where the picture is that
// large and the cells fit a quarter of the budget, so that a final smooth scaling evens out the
// uneven boxes of a non-integer ratio; the target itself otherwise.
QSize workingSize(QSize source, QSize target);

// Rows a picture's data no longer reaches (a file cut short) show in this mid grey.
inline constexpr QRgb kUndecodedGrey = 0xFF808080;

// What a streamed decoder gives back.
struct StreamResult {
  QImage image;  // workingSize, ARGB32_Premultiplied; null exactly when error is set
  QSize natural; // the picture's own size; valid once the header was read
  QString error; // one sentence naming the reason
};

// The size to decode to, from the natural size (known once the header is read).
using TargetFor = std::function<QSize(QSize natural)>;

StreamResult decodeBmp(ByteSource &source, const TargetFor &targetFor,
                       const std::stop_token &stop = {});
StreamResult decodePng(ByteSource &source, const TargetFor &targetFor,
                       const std::stop_token &stop = {});
StreamResult decodeTiff(ByteSource &source, const TargetFor &targetFor,
                        const std::stop_token &stop = {});

// The message for a picture over the pixel cap (every decoder's).
QString tooManyPixels(std::int64_t width, std::int64_t height,
                      std::int64_t cap = kMaxPicturePixels);

// Decoders that go a row at a time hold a few rows of the picture's full width: wider pictures
// than this (no real one is) are refused, so that those rows stay within the load's budget.
inline constexpr std::int64_t kMaxStreamedWidth = 1 << 19;

// Why a picture of this size is not streamed (over the pixel cap, or wider than the rows
// allow); empty when it is.
QString streamedSizeRefusal(std::int64_t width, std::int64_t height);

} // namespace tintwell::pictures
