// The box scaler's opaque rows (summed a byte at a time) against the same pixels given a pixel at
// a time: the two must agree to the bit, the key colour and the sample cap included.

#include "Stream.h"

#include <gtest/gtest.h>

#include <QImage>

#include <random>
#include <vector>

using tintwell::pictures::BoxScaler;

namespace {

struct OpaqueCase {
  const char *name;
  int width, height;   // source
  int tWidth, tHeight; // target
  BoxScaler::Layout layout;
  bool keyed;
  bool bottomUp; // rows arrive last first, as a bitmap stores them
};

QRgb asRgb(const unsigned char *p, BoxScaler::Layout layout) {
  switch (layout) {
  case BoxScaler::Layout::Rgb: return qRgb(p[0], p[1], p[2]);
  case BoxScaler::Layout::Bgr:
  case BoxScaler::Layout::Bgrx: return qRgb(p[2], p[1], p[0]);
  case BoxScaler::Layout::Gray: return qRgb(p[0], p[0], p[0]);
  }
  return 0;
}

class OpaqueRows : public ::testing::TestWithParam<OpaqueCase> {};

TEST_P(OpaqueRows, MatchThePixelByPixelPath) {
  const OpaqueCase c = GetParam();
  const QSize source(c.width, c.height), target(c.tWidth, c.tHeight);
  BoxScaler fast(source, target), general(source, target);
  const int n = BoxScaler::bytesPerPixel(c.layout);
  // Noise, with a quarter of the pixels black or light gray, so that the key (light gray: the first
  // pixel's colour) turns up often, in runs and alone. A fourth byte is always noise.
  std::mt19937 random(20240611u + unsigned(c.width) * 31u + unsigned(c.height));
  auto rowAt = [&](std::vector<unsigned char> &row, bool first) {
    for (int x = 0; x < c.width; ++x) {
      const bool flat = (first && x == 0) || random() % 4 == 0;
      const unsigned char v =
          static_cast<unsigned char>(first && x == 0 ? 200 : random() % 2 * 200);
      for (int i = 0; i < n; ++i)
        row[std::size_t(x * n + i)] =
            flat && i < 3 ? v : static_cast<unsigned char>(random() >> (8 * (i % 3)));
    }
  };
  std::vector<unsigned char> row(std::size_t(c.width) * std::size_t(n));
  std::vector<QRgb> pixels(std::size_t(c.width));
  for (int i = 0; i < c.height; ++i) {
    const int y = c.bottomUp ? c.height - 1 - i : i;
    rowAt(row, i == 0);
    for (int x = 0; x < c.width; ++x)
      pixels[std::size_t(x)] = asRgb(row.data() + x * n, c.layout);
    if (i == 0 && c.keyed) {
      fast.setKey(pixels[0]);
      general.setKey(pixels[0]);
    }
    fast.addOpaqueRow(y, row.data(), c.layout);
    general.addRow(y, pixels.data(), c.width);
  }
  const QImage a = fast.result(), b = general.result();
  ASSERT_EQ(a.size(), target);
  ASSERT_EQ(b.size(), target);
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x)
      ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << "at " << x << "," << y;
}

using L = BoxScaler::Layout;
INSTANTIATE_TEST_SUITE_P(
    Cases, OpaqueRows,
    ::testing::Values(OpaqueCase{"OnePixelWide", 1, 97, 1, 13, L::Rgb, false, false},
                      OpaqueCase{"OneRowHigh", 333, 1, 7, 1, L::Bgr, false, false},
                      OpaqueCase{"SameSize", 37, 29, 37, 29, L::Rgb, false, false},
                      OpaqueCase{"NonIntegerRatio", 1003, 517, 150, 77, L::Rgb, false, false},
                      OpaqueCase{"WidthNotAVectorMultiple", 33, 40, 5, 6, L::Gray, false, false},
                      OpaqueCase{"TallBoxesRefillTheSums", 41, 1300, 3, 2, L::Rgb, false, false},
                      OpaqueCase{"BitmapRowsKeyed", 451, 303, 60, 41, L::Bgr, true, true},
                      OpaqueCase{"FourBytesKeyed", 259, 131, 29, 17, L::Bgrx, true, true},
                      OpaqueCase{"GrayKeyed", 77, 65, 9, 8, L::Gray, true, false},
                      OpaqueCase{"OneTargetPixelKeyed", 18, 18, 1, 1, L::Rgb, true, false},
                      // A box of more than 2^24 samples: the cap decides which pixels count.
                      OpaqueCase{"BoxOverTheSampleCap", 4097, 4097, 1, 1, L::Bgr, true, true}),
    [](const ::testing::TestParamInfo<OpaqueCase> &info) { return std::string(info.param.name); });

} // namespace
