#include "Stream.h"

#include "Format.h"
#include "Transparency.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tintwell::pictures {

std::int64_t FdSource::readAt(std::int64_t offset, void *into, std::int64_t n) {
  if (offset < 0 || n <= 0 || offset >= size_) return 0;
  std::int64_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd_, static_cast<char *>(into) + got, std::size_t(n - got), off_t(offset + got));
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

std::int64_t SourceReader::readSome(void *into, std::int64_t n) {
  auto *out = static_cast<unsigned char *>(into);
  std::int64_t got = 0;
  while (got < n) {
    if (next_ == end_) {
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

bool SourceReader::read(void *into, std::int64_t n) {
  return readSome(into, n) == n;
}

BoxScaler::BoxScaler(QSize sourceSize, QSize target) : source_(sourceSize), target_(target) {
  if (source_.isEmpty() || target_.isEmpty()) return;
  cells_.assign(std::size_t(target_.width()) * std::size_t(target_.height()), Cell{});
}

QRgb BoxScaler::prepared(QRgb pixel, bool premultiplied) const {
  if (keyed_ && isKeyColour(pixel, key_)) return 0;
  return premultiplied ? pixel : qPremultiply(pixel);
}

void BoxScaler::add(Cell &c, QRgb p, std::uint32_t count) {
  // A cell stops taking samples at 2^24 of them (its sums would overflow); by then its mean is
  // settled. Only extreme aspect ratios get there.
  constexpr std::uint32_t kMaxSamples = 1u << 24;
  if (c.n >= kMaxSamples) return;
  count = std::min(count, kMaxSamples - c.n);
  c.b += (p & 0xFF) * count;
  c.g += ((p >> 8) & 0xFF) * count;
  c.r += ((p >> 16) & 0xFF) * count;
  c.a += (p >> 24) * count;
  c.n += count;
}

void BoxScaler::addRow(int y, const QRgb *pixels, int n, int x0, int dx, bool premultiplied) {
  if (cells_.empty() || y < 0 || y >= source_.height() || n <= 0) return;
  Cell *row = cells_.data() + std::size_t(rowOf(y)) * std::size_t(target_.width());
  const std::int64_t w = source_.width(), tw = target_.width();
  std::int64_t x = x0;
  int column = columnOf(x);
  // The first source column of the next target column: ceil((column + 1) * w / tw).
  std::int64_t next = ((column + 1) * w + tw - 1) / tw;
  for (int i = 0; i < n && x < w; ++i, x += dx) {
    while (x >= next) {
      ++column;
      next = ((column + 1) * w + tw - 1) / tw;
    }
    add(row[column], prepared(pixels[i], premultiplied), 1);
  }
}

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
      const std::int64_t samples = std::min<std::int64_t>(rows * (last - first), 1 << 24);
      add(row[column], p, std::uint32_t(samples));
    }
    y = next;
  }
}

QImage BoxScaler::result() const {
  if (cells_.empty()) return {};
  QImage image(target_, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  for (int y = 0; y < target_.height(); ++y) {
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    const Cell *row = cells_.data() + std::size_t(y) * std::size_t(target_.width());
    for (int x = 0; x < target_.width(); ++x) {
      const Cell &c = row[x];
      if (c.n == 0) {
        out[x] = 0;
        continue;
      }
      const std::uint32_t half = c.n / 2;
      out[x] = qRgba(int((c.r + half) / c.n), int((c.g + half) / c.n), int((c.b + half) / c.n),
                     int((c.a + half) / c.n));
    }
  }
  return image;
}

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
