// The box scaler's opaque rows (summed a byte at a time) against the same pixels given a pixel at
// a time: the two must agree to the bit, the key colour and the sample cap included. Then the
// decoders that give it such rows, in each layout they do.

#include "Decode.h"
#include "Fixtures.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <random>
#include <vector>

#include <tiffio.h>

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

// Decoders that hand the scaler their rows as stored: every opaque layout they take that way
// decodes to the picture written, at its natural size (no scaling, so every pixel shows).
namespace {

QImage noise(QSize size) {
  QImage image(size, QImage::Format_RGB888);
  std::mt19937 random(7u);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb(int(random() & 255), int(random() & 255), int(random() & 255)));
  return image;
}

QByteArray png(QImage::Format format) {
  QImage image = noise({37, 23});
  if (format == QImage::Format_Indexed8) {
    QList<QRgb> table;
    for (int i = 0; i < 200; ++i)
      table.append(qRgb(i, 255 - i, (i * 7) & 255));
    QImage indexed({37, 23}, QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x)
        indexed.setPixel(x, y, uint((x * 5 + y * 3) % 200));
    return fixtures::encoded(indexed, "PNG");
  }
  return fixtures::encoded(image.convertToFormat(format), "PNG");
}

// An 8-bit TIFF written through libtiff: RGB, or gray from the noise's green.
QByteArray tiff(const QString &path, std::uint16_t compression, bool gray, int rowsPerStrip,
                bool predictor) {
  const QImage image = noise({37, 23});
  TIFF *t = TIFFOpen(path.toLocal8Bit().constData(), "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(37));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(23));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, gray ? 1 : 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  if (predictor) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(rowsPerStrip));
  std::vector<unsigned char> row(37 * 3);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      const QRgb p = image.pixel(x, y);
      if (gray) {
        row[std::size_t(x)] = static_cast<unsigned char>(qGreen(p));
        continue;
      }
      row[std::size_t(3 * x)] = static_cast<unsigned char>(qRed(p));
      row[std::size_t(3 * x + 1)] = static_cast<unsigned char>(qGreen(p));
      row[std::size_t(3 * x + 2)] = static_cast<unsigned char>(qBlue(p));
    }
    TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
  }
  TIFFClose(t);
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LayoutCase {
  const char *name;
  std::function<QByteArray(const QString &scratch)> content;
  std::function<QRgb(QRgb written)> expected; // the pixel shown for the pixel written
  int tolerance;                              // 16-bit samples: libpng keeps the high byte
};

QRgb same(QRgb p) {
  return p;
}
QRgb greenAsGray(QRgb p) {
  return qRgb(qGreen(p), qGreen(p), qGreen(p));
}

class OpaqueLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OpaqueLayouts, DecodeToThePictureWritten) {
  const LayoutCase &c = GetParam();
  QTemporaryDir dir;
  const QByteArray bytes = c.content(dir.filePath(QStringLiteral("scratch")));
  ASSERT_FALSE(bytes.isEmpty());
  const auto r = tintwell::pictures::decodePictureData(bytes);
  ASSERT_TRUE(r.picture) << qPrintable(r.error);
  const QImage shown = r.picture->image.convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(37, 23));
  // What was written, read back by Qt (palette and gray PNGs as Qt stores them).
  QImage written;
  ASSERT_TRUE(written.loadFromData(bytes));
  const bool fromNoise = QByteArray(c.name).startsWith("Tiff");
  const QImage source =
      fromNoise ? noise({37, 23}) : written.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const QRgb want = c.expected(source.pixel(x, y)), got = shown.pixel(x, y);
      ASSERT_TRUE(fixtures::near(got, want, c.tolerance))
          << "at " << x << "," << y << ": " << std::hex << got << " for " << want;
    }
}

void PrintTo(const LayoutCase &c, std::ostream *os) {
  *os << c.name;
}

auto pngOf(QImage::Format format) {
  return [format](const QString &) { return png(format); };
}
auto tiffOf(std::uint16_t compression, bool gray, int rowsPerStrip = 4, bool predictor = false) {
  return [=](const QString &scratch) {
    return tiff(scratch, compression, gray, rowsPerStrip, predictor);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpaqueLayouts,
    ::testing::Values(
        LayoutCase{"PngRgb", pngOf(QImage::Format_RGB888), same, 0},
        LayoutCase{"PngGray", pngOf(QImage::Format_Grayscale8), same, 0},
        LayoutCase{"PngPalette", pngOf(QImage::Format_Indexed8), same, 0},
        LayoutCase{"PngOneBit", pngOf(QImage::Format_Mono), same, 0},
        LayoutCase{"PngRgb16", pngOf(QImage::Format_RGBX64), same, 1},
        LayoutCase{"PngGray16", pngOf(QImage::Format_Grayscale16), same, 1},
        LayoutCase{"TiffRgbUncompressed", tiffOf(COMPRESSION_NONE, false), same, 0},
        LayoutCase{"TiffRgbLzw", tiffOf(COMPRESSION_LZW, false), same, 0},
        LayoutCase{"TiffRgbLzwPredictor", tiffOf(COMPRESSION_LZW, false, 5, true), same, 0},
        LayoutCase{"TiffRgbDeflate", tiffOf(COMPRESSION_ADOBE_DEFLATE, false, 23), same, 0},
        LayoutCase{"TiffRgbPackBits", tiffOf(COMPRESSION_PACKBITS, false, 1), same, 0},
        LayoutCase{"TiffGrayLzw", tiffOf(COMPRESSION_LZW, true), greenAsGray, 0}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

} // namespace
