/*
 * Recognises a picture's format from its leading bytes and works out a metafile's size in pixels
 * from its header. sniffFile reads the head of an open file and hands it to sniff, which tries one
 * signature after another and returns the first match. metafileFrame relies on the same header
 * tests, whose minimum sizes keep its field reads inside the data, and passes the scaled sides
 * through checkedFrame. Nothing here keeps state between calls.
 */
#include "Format.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace tintwell::pictures {
namespace {

bool startsWith(const unsigned char *data, std::size_t size, std::string_view prefix) {
  return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// a * b / c rounded half away from zero, as Windows' MulDiv does.
long mulDiv(long a, long b, long c) {
  const long long p = static_cast<long long>(a) * b;
  // Half the divisor is added to the magnitude and the sign put back afterwards, which needs c >
  // 0. A frame 21000 wide gives 21000 * 96 = 2016000, plus 1270, over 2540: 794.
  const long long q = (std::llabs(p) + c / 2) / c;
  return static_cast<long>(p < 0 ? -q : q);
}

} // namespace

bool looksLikeSvg(const unsigned char *data, std::size_t size) {
  std::string_view head(reinterpret_cast<const char *>(data),
                        size < kSniffBytes ? size : kSniffBytes);
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                           head.front() == '\n'))
    head.remove_prefix(1);
  // The whole head is searched, so an XML declaration or a comment may come before the svg
  // element.
  return !head.empty() && head.front() == '<' && head.find("<svg") != std::string_view::npos;
}

MetafileFrame checkedFrame(long w, long h) {
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  // Compared while still long, so the narrowing to int below cannot change a value. A side of
  // exactly 32768 passes.
  if (w > kMaxMetafileSide || h > kMaxMetafileSide) return {FrameStatus::TooLarge, {0, 0}};
  return {FrameStatus::Known, {int(w), int(h)}};
}

MetafileFrame metafileFrame(const unsigned char *d, std::size_t size) {
  if (isEmf(d, size)) {
    const long left = le32s(d, 24), top = le32s(d, 28), right = le32s(d, 32), bottom = le32s(d, 36);
    return checkedFrame(mulDiv(right - left, 96, 2540), mulDiv(bottom - top, 96, 2540));
  }
  if (isPlaceableWmf(d, size)) {
    const long left = le16s(d, 6), top = le16s(d, 8), right = le16s(d, 10), bottom = le16s(d, 12);
    const long inch = le16(d, 14);
    // The divisor comes from the file; zero must be caught before mulDiv divides by it.
    if (inch == 0) return {FrameStatus::NoResolution, {0, 0}};
    return checkedFrame(mulDiv(right - left, 96, inch), mulDiv(bottom - top, 96, inch));
  }
  if (isPlainWmf(d, size)) return {FrameStatus::Unknown, {0, 0}};
  return {FrameStatus::NotMetafile, {0, 0}};
}

bool isEmf(const unsigned char *data, std::size_t size) {
  return size >= kEmfHeaderSize && le32(data, 0) == 1 && le32(data, 40) == 0x464D4520;
}

bool isPlaceableWmf(const unsigned char *data, std::size_t size) {
  return size >= kPlaceableHeaderSize + kWmfHeaderSize && le32(data, 0) == 0x9AC6CDD7;
}

bool isPlainWmf(const unsigned char *data, std::size_t size) {
  return size >= kWmfHeaderSize && (le16(data, 0) == 1 || le16(data, 0) == 2) &&
         le16(data, 2) == 9 && (le16(data, 4) == 0x0100 || le16(data, 4) == 0x0300);
}

Format sniffFile(int fd) {
  unsigned char head[kSniffBytes];
  ssize_t n;
  do {
    // pread leaves the descriptor's own offset where it was. An empty file or a failed read ends
    // as Unknown.
    n = ::pread(fd, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? sniff(head, std::size_t(n)) : Format::Unknown;
}

Format sniff(const unsigned char *b, std::size_t n) {
  if (startsWith(b, n, "\xFF\xD8\xFF")) return Format::Jpeg;
  if (n >= 14 && startsWith(b, n, "BM")) return Format::Bmp;
  if (n >= 6 && le16(b, 0) == 0 && (le16(b, 2) == 1 || le16(b, 2) == 2) && le16(b, 4) > 0)
    return le16(b, 2) == 1 ? Format::Ico : Format::Cur;
  if (startsWith(b, n, "\x89PNG\r\n\x1A\n")) return Format::Png;
  if (startsWith(b, n, "GIF87a") || startsWith(b, n, "GIF89a")) return Format::Gif;
  if (n >= 12 && startsWith(b, n, "RIFF") && std::memcmp(b + 8, "WEBP", 4) == 0)
    return Format::WebP;
  // The lengths are explicit because both signatures contain a zero byte, where a plain literal
  // would be cut short.
  if (startsWith(b, n, std::string_view("II*\0", 4)) ||
      startsWith(b, n, std::string_view("MM\0*", 4)))
    return Format::Tiff;
  if (isEmf(b, n)) return Format::Emf;
  if (isPlaceableWmf(b, n) || isPlainWmf(b, n)) return Format::Wmf;
  if (looksLikeSvg(b, n)) return Format::Svg;
  // gzip's magic and its one compression method, deflate.
  if (startsWith(b, n, "\x1F\x8B\x08")) return Format::Gzip;
  return Format::Unknown;
}

FitSize rasterSize(FitSize fitted, double devicePixelRatio) {
  // A side of 150 at ratio 1.25 is 187.5 and becomes 188; a side of 1 at 0.25 becomes 0.
  return {int(std::lround(fitted.width * devicePixelRatio)),
          int(std::lround(fitted.height * devicePixelRatio))};
}

double saneDevicePixelRatio(double ratio) {
  // NaN fails both comparisons and so gives 1 too.
  return ratio >= kMinDevicePixelRatio && ratio <= kMaxDevicePixelRatio ? ratio : 1.0;
}

} // namespace tintwell::pictures
