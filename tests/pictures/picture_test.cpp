/*
 * Drives loadPicture from end to end: each test writes a picture file, generated here or taken
 * from a folder of samples, loads it and checks size, kind, a few pixels or the error sentence.
 * Tables of cases carry most of the work, so a new format or failure is usually a new row. Other
 * tests put shell scripts in the helper's place to see how broken replies, hangs and stop requests
 * are reported. The last groups compare what loads with what the open dialog and the launcher
 * entry offer, and run real files against reference sizes and renderings.
 */
#include "Fit.h"
#include "Fixtures.h"
#include "Format.h"
#include "Helper.h"
#include "Picture.h"
#include "Protocol.h"
#include "Render.h"
#include "WebpFixtures.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

using namespace tintwell::pictures;

using fixtures::put16;
using fixtures::put32;

namespace {

// --- fixtures written at run time ----------------------------------------------------------

// A 40 by 30 bitmap: blue background (so the bottom-left pixel is blue) with a red square.
QByteArray keyedBitmap() {
  QImage image(40, 30, QImage::Format_RGB32);
  // The square covers columns and rows 5 to 14, well away from the bottom-left pixel (0, 29) whose
  // colour is expected to turn transparent.
  image.fill(qRgb(0, 0, 255));
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x)
      image.setPixel(x, y, qRgb(255, 0, 0));
  return fixtures::encoded(image, "BMP");
}

// A 1-bit bitmap, black on white, whose bottom-left pixel is black.
QByteArray monochromeBitmap() {
  QImage image(32, 16, QImage::Format_Mono);
  // Index 0 is white and index 1 black. The black block reaches the bottom-left corner on purpose:
  // if a two-colour bitmap were keyed by that pixel like other bitmaps, black would vanish and
  // white stay, the reverse of what the table expects.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  for (int x = 0; x < 8; ++x)
    for (int y = 8; y < 16; ++y)
      image.setPixel(x, y, 1);
  return fixtures::encoded(image, "BMP");
}

// One ICO entry: 32-bit BGRA, left half transparent, right half in the given colour.
QByteArray iconEntry(int side, QRgb colour) {
  // A bitmap header of 40 bytes without a file header, as icons store it: its own size, width,
  // doubled height, planes, bits per pixel, then six 32-bit fields left at zero.
  QByteArray d;
  put32(d, 40);
  put32(d, quint32(side));
  put32(d, quint32(side * 2)); // colour rows plus mask rows
  put16(d, 1);
  put16(d, 32);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  // All rows are alike, so it makes no difference that such bitmaps are stored bottom row first.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Only the alpha byte separates the halves. The transparent half keeps the full colour, so a
      // loader that dropped alpha would show it.
      const bool opaque = x >= side / 2;
      d.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
      d.append(char(opaque ? 255 : 0));
    }
  // Mask rows hold one bit a pixel and are padded to 32 bits: 4 bytes a row and 64 in all for side
  // 16, 8 bytes a row and 384 in all for side 48. All zero masks nothing, which leaves
  // transparency to the alpha bytes.
  d.append(QByteArray(((side + 31) / 32) * 4 * side, '\0')); // AND mask
  return d;
}

QByteArray icon() {
  // The two entries differ in colour, green against magenta, so the loaded pixels tell which one
  // was chosen. The smaller comes first, so taking the first entry would fail the test.
  const QByteArray small = iconEntry(16, qRgb(0, 255, 0));
  const QByteArray large = iconEntry(48, qRgb(255, 0, 255));
  QByteArray b;
  put16(b, 0);
  put16(b, 1);
  put16(b, 2);
  // Image data starts after the 6-byte header and two directory entries of 16 bytes, at 38. The
  // small image takes 40 + 1024 + 64 = 1128 bytes, which puts the large one at 1166.
  quint32 offset = 6 + 2 * 16;
  for (const auto &[side, data] : {std::pair{16, small}, std::pair{48, large}}) {
    // Each side is a single byte here, enough for 16 and 48; the format writes 256 as 0.
    b.append(char(side)).append(char(side)).append('\0').append('\0');
    put16(b, 1);
    put16(b, 32);
    put32(b, quint32(data.size()));
    put32(b, offset);
    offset += quint32(data.size());
  }
  // The images must follow in directory order, because the offsets were added up in that order.
  return b + small + large;
}

QByteArray pngWithAlpha() {
  QImage image(20, 10, QImage::Format_ARGB32);
  // Opaque green everywhere first, then the left half is cleared. At 20 by 10 the picture is
  // smaller than the fit box, so no scaling blends the two halves.
  image.fill(qRgba(0, 128, 0, 255));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return fixtures::encoded(image, "PNG");
}

QByteArray svg() {
  // Only the right half is painted and there is no background, so the left half must come out
  // transparent. At 300 by 200 the drawing has to be rendered at half size to fit.
  return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" "
         "height=\"200\"><rect x=\"150\" y=\"0\" width=\"150\" height=\"200\" "
         "fill=\"#00ff00\"/></svg>\n";
}

// The bytes as gzip writes them (an .svgz file, for an SVG drawing).
QByteArray gzipped(const QByteArray &plain) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return {};
  // deflateBound gives the worst case for this stream, so one deflate call with Z_FINISH has room
  // to complete. It needs the initialised stream, hence the order.
  QByteArray packed(qsizetype(deflateBound(&z, uLong(plain.size()))), '\0');
  // zlib's input pointer is not const in this declaration, but deflate only reads from it.
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
  z.avail_in = uInt(plain.size());
  z.next_out = reinterpret_cast<Bytef *>(packed.data());
  z.avail_out = uInt(packed.size());
  const int status = deflate(&z, Z_FINISH);
  // The array was sized for the worst case; without this the unused tail would follow the gzip
  // trailer as stray zero bytes.
  packed.truncate(qsizetype(z.total_out));
  deflateEnd(&z);
  return status == Z_STREAM_END ? packed : QByteArray();
}

// An SVG drawing that unpacks to `size` bytes.
QByteArray svgOfSize(qsizetype size) {
  QByteArray drawing = svg();
  // Pads with spaces between two elements, where they do not change the drawing. The size asked
  // for must be no smaller than the plain drawing. Such runs pack extremely well, so a tiny file
  // can unpack to just over a limit.
  drawing.insert(drawing.indexOf("<rect"), QByteArray(size - drawing.size(), ' '));
  return drawing;
}

QByteArray jpeg(int w, int h) {
  fixtures::JpegRecipe recipe;
  recipe.image = fixtures::quadrants(w, h);
  return fixtures::encodeJpeg(recipe);
}

// A small baseline JPEG whose frame header announces w by h pixels: its coded data covers the
// first few blocks only.
QByteArray jpegAnnouncing(int w, int h) {
  QByteArray bytes = jpeg(16, 16);
  const qsizetype frame = bytes.indexOf("\xff\xc0");
  // The marker, two length bytes and one precision byte come first, then height and width with the
  // high byte leading: 15624 is 3D 08 and 16400 is 40 10.
  bytes[frame + 5] = char(h >> 8);
  bytes[frame + 6] = char(h & 0xff);
  bytes[frame + 7] = char(w >> 8);
  bytes[frame + 8] = char(w & 0xff);
  return bytes;
}

// A 64 by 128 red TIFF in LZW strips of eight rows, whose strips from the ninth on hold bytes no
// LZW decoder accepts.
QByteArray tiffWithBrokenLowerStrips() {
  // libtiff is given a path here, so the picture goes through a temporary folder that disappears
  // when the function returns.
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("strips.tif")));
  TIFF *tif = TIFFOpen(path.constData(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 128);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // 128 rows in strips of eight make 16 strips. Spoiling from index 8 on leaves rows 0 to 63
  // readable and loses rows 64 to 127, which is why the table probes rows 5 and 125.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
  // The vector starts out zeroed, so setting the first byte of each triple is enough for pure red.
  std::vector<unsigned char> row(64 * 3);
  for (std::size_t x = 0; x < 64; ++x)
    row[3 * x] = 255;
  for (std::uint32_t y = 0; y < 128; ++y)
    TIFFWriteScanline(tif, row.data(), y, 0);
  // Closing writes the directory with the strip offsets, so the file must be closed before its
  // bytes are read back.
  TIFFClose(tif);
  QFile f(QString::fromLocal8Bit(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = f.readAll();
  // Spoil the ninth strip and those after it.
  tif = TIFFOpen(path.constData(), "r");
  if (!tif) return {};
  // The file is reopened only to learn where the strips lie; the change is made to the copy in
  // memory. Each strip is replaced by as many bytes as it had, so the offsets in the directory
  // stay right.
  for (std::uint32_t strip = 8; strip < TIFFNumberOfStrips(tif); ++strip)
    bytes.replace(qsizetype(TIFFGetStrileOffset(tif, strip)),
                  qsizetype(TIFFGetStrileByteCount(tif, strip)),
                  QByteArray(qsizetype(TIFFGetStrileByteCount(tif, strip)), char(0xff)));
  TIFFClose(tif);
  return bytes;
}

// A placeable WMF whose frame is 1000 by 500 units at 1000 units an inch (96 by 48 pixels); it
// fills its left and right quarters with orange and draws nothing in between. With a frame
// given, its bounding box is that many units at 96 units an inch (the frame in pixels).
QByteArray wmf(QSize frame = {}) {
  // The records are built first because the header below states their total size.
  QByteArray records;
  const auto record = [&records](unsigned function, std::initializer_list<unsigned> params) {
    fixtures::appendWmfRecord(records, function, params);
  };
  record(0x020B, {0, 0});                 // SetWindowOrg
  // Metafile parameters run in reverse order, y before x: this window is 1000 wide and 500 high.
  record(0x020C, {500, 1000});            // SetWindowExt
  // The colour is split into two words, low word first: 80FF holds green 128 above red 255, and
  // the next word holds blue 0.
  record(0x02FC, {0, 0x80FF, 0x0000, 0}); // CreateBrushIndirect: solid RGB(255,128,0)
  // Objects are numbered in the order they are created, so the brush is 0 and the pen below is 1.
  // Moving a create record changes what the select records mean.
  record(0x012D, {0});                    // SelectObject brush
  // Without a null pen the default outline would be drawn around the rectangles and reach into the
  // part that must stay transparent.
  record(0x02FA, {5, 0, 0, 0, 0});        // CreatePenIndirect: PS_NULL
  record(0x012D, {1});                    // SelectObject pen
  record(0x041B, {500, 250, 0, 0});       // Rectangle bottom right top left
  record(0x041B, {500, 1000, 0, 750});
  record(0x0000, {}); // EOF

  QByteArray b;
  put32(b, 0x9AC6CDD7);
  put16(b, 0); // handle
  // A default QSize is -1 by -1 and therefore invalid, which selects the fixed frame in the other
  // branch.
  if (frame.isValid()) {
    put16(b, 0), put16(b, 0), put16(b, unsigned(frame.width())), put16(b, unsigned(frame.height()));
    put16(b, 96); // units per inch
  } else {
    put16(b, 0), put16(b, 0), put16(b, 1000), put16(b, 500);
    put16(b, 1000); // units per inch
  }
  put32(b, 0);
  // The checksum is the exclusive or of the ten 16-bit words before it, so all 20 bytes of those
  // fields must already be in place. The unsigned casts keep a byte of 80 or more from spreading
  // its sign into the high byte.
  unsigned checksum = 0;
  for (int i = 0; i < 20; i += 2)
    checksum ^= quint8(b[i]) | quint8(b[i + 1]) << 8;
  put16(b, checksum);
  put16(b, 1);
  put16(b, 9);
  put16(b, 0x0300);
  // Sizes are counted in 16-bit words: nine for this header plus half the bytes of the records.
  put32(b, quint32(9 + records.size() / 2));
  put16(b, 2); // objects
  // The pen record is the longest: two words of size, one of function and five parameters.
  put32(b, 8); // largest record in words
  put16(b, 0);
  return b + records;
}

QByteArray bitmapClaiming(int w, int h) {
  QByteArray b = keyedBitmap();
  // Width and height sit at 18 and 22, behind the 14-byte file header and the header's own size
  // field. The ints are copied as the machine holds them, so this expects a little-endian one. The
  // pixel data stays that of 40 by 30.
  b.replace(18, 4, QByteArray(reinterpret_cast<const char *>(&w), 4));
  b.replace(22, 4, QByteArray(reinterpret_cast<const char *>(&h), 4));
  return b;
}

// --- the table ------------------------------------------------------------------------------

struct Probe {
  QPoint at; // in the fitted picture (device-independent pixels)
  QRgb colour;
  int alpha; // expected alpha
};

struct LoadCase {
  const char *name;
  // A function rather than the bytes, so a file is built only when its case runs. Some rows need
  // tens of megabytes, which would otherwise be made while the tests are being registered.
  std::function<QByteArray()> content;
  const char *fileName;
  qreal ratio;
  QSize natural; // invalid: an error is expected
  // In device-independent pixels; the image itself is this size times the ratio.
  QSize fitted;
  PictureKind kind;
  std::vector<Probe> probes;
  const char *errorPart = "";
};

// GoogleTest finds this by argument lookup. Without it a failing case would be printed as raw
// bytes of the struct.
void PrintTo(const LoadCase &c, std::ostream *os) {
  *os << c.name;
}

class LoadPicture : public ::testing::TestWithParam<LoadCase> {
protected:
  // Each case has its own folder, so rows may reuse a file name without meeting each other's
  // files.
  QTemporaryDir dir;
};

TEST_P(LoadPicture, GivesSizeKindAndPixelsOrOneClearError) {
  const LoadCase &c = GetParam();
  const QString path = dir.filePath(QString::fromLatin1(c.fileName));
  {
    // The inner scope closes the file, which flushes it, before it is loaded.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content());
  }
  const LoadResult r = loadPicture(path, c.ratio);
  // Rows without a valid natural size expect no picture and an error that contains errorPart and
  // ends with a full stop; their remaining columns are not looked at.
  if (!c.natural.isValid()) {
    EXPECT_FALSE(r.picture.has_value());
    EXPECT_TRUE(r.error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.endsWith(u'.')) << r.error.toStdString();
    return;
  }
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  const LoadedPicture &p = *r.picture;
  EXPECT_EQ(p.natural, c.natural);
  EXPECT_EQ(p.fitted, c.fitted);
  EXPECT_EQ(p.kind, c.kind);
  // A picture can fit to nothing: 1000 by 3 becomes 150 by 0. It still counts as loaded and keeps
  // its natural size, but its image is null, so there are no pixels to check.
  if (c.fitted.isEmpty()) {
    EXPECT_TRUE(p.image.isNull());
    return;
  }
  ASSERT_EQ(p.image.size(), c.fitted * c.ratio);
  EXPECT_EQ(p.image.devicePixelRatio(), c.ratio);
  EXPECT_EQ(p.image.format(), QImage::Format_ARGB32_Premultiplied);
  for (const Probe &probe : c.probes) {
    // Probes are given in device-independent pixels and scaled here: (140, 10) at ratio 2 reads
    // pixel (280, 20) of a 300 by 200 image.
    const QRgb got = p.image.pixel(probe.at * c.ratio);
    EXPECT_NEAR(qAlpha(got), probe.alpha, 8) << "at " << probe.at.x() << "," << probe.at.y();
    // The image is premultiplied, so a pixel that is not opaque no longer holds its original
    // colour, and only its alpha is compared.
    if (probe.alpha != 255) continue;
    EXPECT_TRUE(fixtures::near(got, probe.colour, 20))
        << "at " << probe.at.x() << "," << probe.at.y() << ": " << qRed(got) << "," << qGreen(got)
        << "," << qBlue(got);
  }
}

// Stands in the colour column of probes that expect alpha 0; the check skips the colour there.
const QRgb kAny = 0;

// Where a row's numbers come from: 30000 by 30000 pixels at three bytes are the 2700000000 bytes
// of the message. 40000 by 25000 is exactly 1000 million pixels, so it passes the pixel cap and is
// refused only for missing data, while one more row exceeds the cap. 84 by 200 fits to a width of
// 62, not 63, because the fit truncates a product that lands just below 63.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPicture,
    ::testing::Values(
        LoadCase{"BitmapKeysOutBottomLeftColour",
                 keyedBitmap,
                 "a.bmp",
                 1.0,
                 {40, 30},
                 {40, 30},
                 PictureKind::Bitmap,
                 {{{10, 10}, qRgb(255, 0, 0), 255}, {{30, 25}, kAny, 0}}},
        LoadCase{"MonochromeBitmapKeysOutWhite",
                 monochromeBitmap,
                 "m.bmp",
                 1.0,
                 {32, 16},
                 {32, 16},
                 PictureKind::Bitmap,
                 {{{2, 14}, qRgb(0, 0, 0), 255}, {{20, 3}, kAny, 0}}},
        LoadCase{"RleBitmapKeysOutBottomLeftColour",
                 [] { return fixtures::rleBitmap(fixtures::Rle::Eight); },
                 "rle.bmp",
                 1.0,
                 {4, 2},
                 {4, 2},
                 PictureKind::Bitmap,
                 {{{0, 0}, qRgb(255, 0, 0), 255}, {{3, 0}, kAny, 0}, {{0, 1}, kAny, 0}}},
        LoadCase{"Rle4BitmapKeysOutBottomLeftColour",
                 [] { return fixtures::rleBitmap(fixtures::Rle::Four); },
                 "rle4.bmp",
                 1.0,
                 {4, 2},
                 {4, 2},
                 PictureKind::Bitmap,
                 {{{0, 0}, qRgb(255, 0, 0), 255}, {{3, 0}, kAny, 0}, {{0, 1}, kAny, 0}}},
        LoadCase{
            "RleBitmapDeltaLeavesColourZero",
            [] { return fixtures::rleBitmap(fixtures::Rle::EightSkipping); },
            "rledelta.bmp",
            1.0,
            {4, 2},
            {4, 2},
            PictureKind::Bitmap,
            {{{0, 0}, qRgb(255, 0, 0), 255}, {{1, 0}, qRgb(255, 0, 0), 255}, {{3, 0}, kAny, 0}}},
        LoadCase{"IconLargestEntryKeepsAlpha",
                 icon,
                 "i.ico",
                 1.0,
                 {48, 48},
                 {48, 48},
                 PictureKind::Icon,
                 {{{40, 24}, qRgb(255, 0, 255), 255}, {{5, 24}, kAny, 0}}},
        LoadCase{"PngKeepsAlpha",
                 pngWithAlpha,
                 "p.png",
                 1.0,
                 {20, 10},
                 {20, 10},
                 PictureKind::Other,
                 {{{15, 5}, qRgb(0, 128, 0), 255}, {{3, 5}, kAny, 0}}},
        LoadCase{"SvgRendersAtTheFittedSize",
                 svg,
                 "s.svg",
                 1.0,
                 {300, 200},
                 {150, 100},
                 PictureKind::Other,
                 {{{120, 50}, qRgb(0, 255, 0), 255}, {{20, 50}, kAny, 0}}},
        LoadCase{"CompressedSvgRendersAsSvgDoes",
                 [] { return gzipped(svg()); },
                 "s.svgz",
                 1.0,
                 {300, 200},
                 {150, 100},
                 PictureKind::Other,
                 {{{120, 50}, qRgb(0, 255, 0), 255}, {{20, 50}, kAny, 0}}},
        LoadCase{"CompressedSvgAsLargeAsAnSvgMayBe",
                 [] { return gzipped(svgOfSize(kMaxWholeReadFileSize)); },
                 "large.svgz",
                 1.0,
                 {300, 200},
                 {150, 100},
                 PictureKind::Other,
                 {{{120, 50}, qRgb(0, 255, 0), 255}}},
        LoadCase{"JpegIsOpaqueAndFitted",
                 [] { return jpeg(300, 200); },
                 "j.jpg",
                 1.0,
                 {300, 200},
                 {150, 100},
                 PictureKind::Jpeg,
                 {{{10, 10}, fixtures::quadrantColour(0), 255},
                  {{140, 90}, fixtures::quadrantColour(3), 255}}},
        LoadCase{"JpegAtDoubleDensity",
                 [] { return jpeg(300, 200); },
                 "j2.jpg",
                 2.0,
                 {300, 200},
                 {150, 100},
                 PictureKind::Jpeg,
                 {{{140, 10}, fixtures::quadrantColour(1), 255}}},
        LoadCase{"JpegThatFitsToNothing",
                 [] { return jpeg(1000, 3); },
                 "thin.jpg",
                 1.0,
                 {1000, 3},
                 {150, 0},
                 PictureKind::Jpeg,
                 {}},
        // Every block takes at least two bits: a file of a few hundred bytes cannot code
        // 16400 by 15624 pixels (decoding them from nothing took a quarter of a second).
        LoadCase{"BaselineJpegAnnouncingMoreThanTheFileHolds",
                 [] { return jpegAnnouncing(16400, 15624); },
                 "huge.jpg",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "announces 16400 by 15624 pixels, which need at least"},
        // One whose bytes could code it is cut short, not refused: it shows what it holds.
        LoadCase{"BaselineJpegCutShortShowsWhatItHolds",
                 [] { return jpegAnnouncing(64, 48); },
                 "short.jpg",
                 1.0,
                 {64, 48},
                 {64, 48},
                 PictureKind::Jpeg,
                 {}},
        LoadCase{"WrongExtensionIsSniffed",
                 [] { return jpeg(84, 200); },
                 "photo.bmp",
                 1.0,
                 {84, 200},
                 {62, 150},
                 PictureKind::Jpeg,
                 {}},
        LoadCase{"WmfDrawsTransparentBackground",
                 [] { return wmf(); },
                 "w.wmf",
                 1.0,
                 {96, 48},
                 {96, 48},
                 PictureKind::Metafile,
                 {{{10, 24}, qRgb(255, 128, 0), 255},
                  {{48, 24}, kAny, 0},
                  {{88, 24}, qRgb(255, 128, 0), 255}}},
        LoadCase{"WmfAtDoubleDensity",
                 [] { return wmf(); },
                 "w2.wmf",
                 2.0,
                 {96, 48},
                 {96, 48},
                 PictureKind::Metafile,
                 {{{20, 24}, qRgb(255, 128, 0), 255}}},
        // Errors.
        LoadCase{"Empty", [] { return QByteArray(); }, "e.bmp", 1.0, {}, {}, {}, {}, "empty"},
        LoadCase{"Garbage",
                 [] { return QByteArray(500, 'x'); },
                 "g.jpg",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "not a picture"},
        LoadCase{"TruncatedPng",
                 [] { return pngWithAlpha().left(40); },
                 "t.png",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "damaged"},
        LoadCase{"DamagedBitmap",
                 [] { return keyedBitmap().left(20); },
                 "d.bmp",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "damaged"},
        LoadCase{"BitmapClaimingEnormousSize",
                 [] { return bitmapClaiming(30000, 30000); },
                 "huge.bmp",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "its header announces 30000 by 30000 pixels, which need 2700000000 bytes"},
        LoadCase{"BitmapOverThePixelCap",
                 [] { return bitmapClaiming(40000, 25001); },
                 "cap.bmp",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "too large (40000 by 25001 pixels; pictures of up to 1000 million"},
        // 183 bytes announcing 255 by 63490 uncompressed pixels in one-row strips: refused
        // before a strip is read (reading them took 170 ms, and 1.4 s in the fuzz build).
        LoadCase{"TiffAnnouncingMoreThanTheFileHolds",
                 [] {
                   // The bytes in the message are those of whole rows: 2031680 over 63490 rows is
                   // 32 bytes each, which is 255 one-bit pixels rounded up to full bytes.
                   return QByteArray::fromHex(
                       "49492a0018000000b55edb6e6d5eaaaefc1eaa8efc4ea91e0d000001030001000000ff00"
                       "0000010103000100000002f8ffff030103000100000001000000060103000100280000"
                       "0000001101040001000000080000001201030001000000010000001601040001000000"
                       "010000001701040009000000100000001a01050001000000ba0000001b010500010000"
                       "001101040001000000feffffff12010300010000ffffffffff01000000000000bf0060"
                       "00000001000000");
                 },
                 "strips.tif",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "announces 255 by 63490 pixels, which need 2031680 bytes of pixel data, but the "
                 "file holds 183"},
        // 194 bytes announcing 48 by 49696 pixels in one strip of an unknown compression:
        // the strip cannot be decoded, so nothing is (libtiff would give blank rows).
        LoadCase{"TiffWhoseStripCannotBeDecoded",
                 [] {
                   // Here not even the first strip decodes, so there is nothing to show and the
                   // load fails. The file with broken lower strips in the next case has good rows
                   // first and therefore loads.
                   return QByteArray::fromHex(
                       "49492a0018000000b55edb6e6d5eaaaefc1eaa8efc4ea91e0d0000010300010000003000"
                       "0000010103000100000020c2000002010300010000000100000003010300010000000000"
                       "000000000000000000000100000006010300010000000000000011010400010000000800"
                       "00001601040001000000000020081701040001000000100000001a010500010001050001"
                       "000000c20000001c01030001000000010000002801030001000000020000000000000060"
                       "0000000100006000000001000000");
                 },
                 "scheme0.tif",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "Compression scheme 0 strip decoding is not implemented"},
        // A strip that cannot be decoded ends the data: the rows before it show, the rest is
        // mid-grey.
        LoadCase{"TiffWithBrokenLowerStripsShowsTheRowsBefore",
                 tiffWithBrokenLowerStrips,
                 "broken.tif",
                 1.0,
                 {64, 128},
                 {64, 128},
                 PictureKind::Other,
                 {{{30, 5}, qRgb(255, 0, 0), 255}, {{30, 125}, qRgb(128, 128, 128), 255}}},
        LoadCase{"BitmapAtThePixelCapIsReadNotRefusedForSize",
                 [] { return bitmapClaiming(40000, 25000); },
                 "atcap.bmp",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "announces 40000 by 25000 pixels"},
        LoadCase{"CompressedSvgCutShort",
                 [] { return gzipped(svg()).chopped(20); },
                 "cut.svgz",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "compressed SVG picture is damaged"},
        LoadCase{"CompressedSvgUnpackingPastTheLimit",
                 [] { return gzipped(svgOfSize(kMaxWholeReadFileSize + 1)); },
                 "bomb.svgz",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "too large once unpacked (more than 32 MB)"},
        LoadCase{"CompressedTextThatIsNoDrawing",
                 [] { return gzipped(QByteArray("<html><body>not a drawing</body></html>\n")); },
                 "page.svgz",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "not a picture"},
        LoadCase{"JpegDamaged",
                 [] { return jpeg(64, 64).left(100); },
                 "x.jpg",
                 1.0,
                 {},
                 {},
                 {},
                 {},
                 "JPEG"},
        LoadCase{
            "WmfDamaged", [] { return wmf().left(50); }, "x.wmf", 1.0, {}, {}, {}, {}, "metafile"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- large pictures --------------------------------------------------------------------------

struct LargeCase {
  // Also the name of the file that is written, and the source of the test's name.
  const char *name;
  // The gradient writers share this signature, so the format is simply a column of the table.
  bool (*write)(const QString &, int, int);
  int width, height;
  PictureKind kind;
};

void PrintTo(const LargeCase &c, std::ostream *os) {
  *os << c.name;
}

class LargePicture : public ::testing::TestWithParam<LargeCase> {};

// Everyday large files (a 48-megapixel PNG export or WebP, a 20-megapixel bitmap) load, scaled
// down with their colours where they were.
TEST_P(LargePicture, LoadsAtItsFittedSize) {
  const LargeCase &c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QString::fromLatin1(c.name));
  // A failed write ends the test here, so a full disk is not mistaken for a loading fault.
  ASSERT_TRUE(c.write(path, c.width, c.height));
  const LoadResult r = loadPicture(path);
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  EXPECT_EQ(r.picture->natural, QSize(c.width, c.height));
  EXPECT_EQ(r.picture->kind, c.kind);
  // 8000 by 6000 fits to 150 by 112 (112.5 truncated), 5000 by 4000 to 150 by 120, and 6000 by
  // 4000 to 150 by 100.
  const FitSize fit = fitToBox(c.width, c.height);
  const QImage &image = r.picture->image;
  ASSERT_EQ(image.size(), QSize(fit.width, fit.height));
  // The top-right corner is red; the bitmap's bottom-left colour (black) is keyed out.
  EXPECT_TRUE(fixtures::near(image.pixel(image.width() - 1, 0), qRgb(255, 0, 0), 8));
  // One pixel of the result covers more than 30 source columns, yet the gradient moves by less
  // than 2 levels between neighbours. The tolerance of 8 therefore covers scaling and lossy coding
  // but not a misplaced picture.
  const QPoint middle(image.width() / 2, image.height() / 2);
  EXPECT_TRUE(fixtures::near(
      image.pixel(middle), fixtures::gradientAt(c.width / 2, c.height / 2, c.width, c.height), 8));
}

const LargeCase kLarge[] = {
    {"png8000x6000.png", fixtures::writeGradientPng, 8000, 6000, PictureKind::Other},
    {"bmp5000x4000.bmp", fixtures::writeGradientBmp, 5000, 4000, PictureKind::Bitmap},
    {"webp8000x6000.webp", fixtures::writeGradientWebp, 8000, 6000, PictureKind::Other},
    // libwebp holds a lossless picture whole as it decodes (4 bytes a pixel): 96 MB here, in
    // the helper's address space.
    {"webplossless6000x4000.webp", fixtures::writeGradientWebpLossless, 6000, 4000,
     PictureKind::Other},
};

std::string largeCaseName(const ::testing::TestParamInfo<LargeCase> &info) {
  std::string name;
  // Stops at the dot because test names may hold only letters, digits and underscores:
  // "png8000x6000.png" becomes "Png8000x6000". The cast matters since toupper is undefined for
  // negative chars.
  for (const char *c = info.param.name; *c && *c != '.'; ++c)
    name += name.empty() ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Everyday, LargePicture, ::testing::ValuesIn(kLarge), largeCaseName);

// --- what is not a readable picture file -----------------------------------------------------

TEST(LoadPictureFile, RefusesWhatIsNotARegularReadableFile) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.bmp"));
  // Nobody writes to this pipe, so an ordinary blocking open for reading would wait on it for
  // ever; a loader that did so would hang this test.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Formats read whole (here GIF) have a size cap; streamed ones (BMP, PNG, TIFF, JPEG) do not.
  const QString big = dir.filePath(QStringLiteral("big.gif"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The signature makes the loader take the file for a GIF; the zero bytes after it are never
    // meant to be decoded.
    f.write("GIF89a");
    // One byte over the limit, so the case also pins down where the limit lies.
    ASSERT_TRUE(f.resize(kMaxWholeReadFileSize + 1)); // sparse: costs no disk
  }
  const struct {
    QString path;
    const char *errorPart;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.bmp")), "does not exist"},
      {dir.path(), "folder"},
      {fifo, "not a regular file"},
      {QStringLiteral("/dev/zero"), "not a regular file"},
      {big, "too large"},
      {QString(), "no file"},
  };
  // A plain loop rather than a parameterised test, because the paths exist only once the temporary
  // folder does. Each message names the path, so a failure can be traced to its case.
  for (const auto &c : cases) {
    const LoadResult r = loadPicture(c.path);
    EXPECT_FALSE(r.picture.has_value()) << c.path.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
        << c.path.toStdString() << ": " << r.error.toStdString();
  }
}

// Runs `work` on a thread of its own that cannot pass over file permissions, as root can
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): capabilities belong to a thread, so the rest of the
// test program keeps its own. False when the thread could not give them up.
bool withoutPermissionOverride(const std::function<void()> &work) {
  // Written by the thread and read after join, which orders the two accesses; no lock is needed.
  bool dropped = false;
  std::thread([&] {
    // Process id 0 means the calling thread. This version of the interface spreads the capability
    // bits over two 32-bit words, hence the array.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The current sets are read first so that only two bits are cleared and all others are handed
    // back as they were.
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      // Clearing the effective bit alone would not last, since a thread may raise again whatever
      // its permitted set still holds. The index picks the word and the mask the bit within it.
      data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
      data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
      data[CAP_TO_INDEX(cap)].inheritable &= ~CAP_TO_MASK(cap);
    }
    if (syscall(SYS_capset, &header, data) != 0) return;
    // Set only after the kernel accepted the new sets, so work never runs with the old rights and
    // a false result means it did not run at all.
    dropped = true;
    work();
  }).join();
  return dropped;
}

TEST(LoadPictureFile, RefusesAFileItMayNotRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("locked.bmp"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(keyedBitmap());
  f.close();
  // Takes away all access, the owner's included, after the content is written and closed. The
  // folder can still be cleaned up, because deleting a file needs rights on the folder, not on the
  // file.
  f.setPermissions(QFileDevice::Permissions{});
  LoadResult r;
  // The lambda assigns r on the other thread; the helper joins that thread before it returns, so r
  // is complete when it is checked.
  ASSERT_TRUE(withoutPermissionOverride([&] { r = loadPicture(path); }));
  EXPECT_FALSE(r.picture.has_value());
  EXPECT_TRUE(r.error.contains(QLatin1String("permission"))) << r.error.toStdString();
}

// --- a helper going wrong --------------------------------------------------------------------

// A reply as a helper writes it (Protocol.h).
QByteArray reply(protocol::Status status, QSize natural, QSize raster, const QByteArray &message,
                 qsizetype pixelBytes) {
  // Value-initialised, so a field not set below is zero rather than leftover stack bytes.
  protocol::ReplyHeader h{};
  std::memcpy(h.magic, protocol::kMagic, sizeof h.magic);
  h.version = protocol::kVersion;
  h.status = std::uint32_t(status);
  h.kind = std::uint32_t(protocol::Kind::Other);
  h.naturalWidth = natural.width();
  h.naturalHeight = natural.height();
  // Raster size and pixelBytes are separate arguments on purpose: the cases below make them
  // contradict each other.
  h.rasterWidth = raster.width();
  h.rasterHeight = raster.height();
  h.messageBytes = std::uint32_t(message.size());
  // The reply is the header, the message, then the pixels. The filler gives every channel, alpha
  // included, the value 127.
  return QByteArray(reinterpret_cast<const char *>(&h), sizeof h) + message +
         QByteArray(pixelBytes, '\x7f');
}

class BadHelper : public ::testing::Test {
protected:
  QString script(const char *body) {
    // The counter gives each script of a test its own name, so a table can hold many of them at
    // once.
    const QString path = dir.filePath(QStringLiteral("helper%1.sh").arg(++count));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\n") + body + "\n");
    f.close();
    // Made executable only after closing: the kernel refuses to run a file that is still open for
    // writing.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
  }
  // A helper that replies with these bytes.
  QString replying(const QByteArray &bytes) {
    // Uses the number that script() is about to take, so a reply and the script that prints it
    // share it. The counter itself moves only in script().
    const QString path = dir.filePath(QStringLiteral("reply%1").arg(count + 1));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // With exec, cat replaces the shell, so the process the loader started is the one that writes
    // the reply.
    return script(QStringLiteral("exec cat '%1'").arg(path).toLocal8Bit().constData());
  }
  LoadResult run(const QString &helper, const HelperLimits &limits, std::stop_token stop = {}) {
    QFile file(dir.filePath(QStringLiteral("picture.wmf")));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(wmf());
    // The helper gets the open descriptor, not a path. The QFile owns it and closes it on return,
    // after runHelper has finished.
    return runHelper(helper, file.handle(), 1.0, limits, stop);
  }
  QTemporaryDir dir;
  int count = 0;
};

TEST_F(BadHelper, EachFailureBecomesALoadError) {
  // Only the hanging helper should meet the time limit; the others get a
  // limit no loaded machine reaches, so their own failure is what is reported.
  HelperLimits quick, patient;
  quick.timeoutMs = 1500;
  patient.timeoutMs = 60000;
  using protocol::Status;
  // The bytes of a 1200 by 1200 raster at four bytes a pixel, 5760000; the last case sends 2000
  // more than that.
  const int cap = 1200 * 1200 * 4;
  // A 10 by 10 raster needs 400 bytes, so 399 and 401 test both sides of an exact match. The 99 by
  // 99 reply is consistent in itself but is not the size that a 10 by 10 picture fits to. A
  // refusal without a message counts as garbage, while one with a message has it passed on. Exit
  // status 127 is what a shell gives for a command it cannot find, hence the wording for a helper
  // that did not start.
  const struct {
    QString helper;
    const char *errorPart;
  } cases[] = {
      {dir.filePath(QStringLiteral("absent")), "missing"},
      {script("exit 127"), "could not start"},
      {script("kill -SEGV $$"), "could not be read: its decoder stopped on signal 11"},
      {script("exec sleep 30"), "too long"},
      {script("cat >/dev/null; echo hello"), "garbage"},
      {replying(reply(Status::Picture, {10, 10}, {10, 10}, {}, 399)), "garbage"},
      {replying(reply(Status::Picture, {10, 10}, {10, 10}, {}, 401)), "garbage"},
      {replying(reply(Status::Picture, {10, 10}, {99, 99}, {}, 99 * 99 * 4)), "garbage"},
      {replying(reply(Status::Picture, {-1, 10}, {0, 10}, {}, 0)), "garbage"},
      {replying(reply(Status(7), {10, 10}, {10, 10}, {}, 400)), "garbage"},
      {replying(reply(Status::Refused, {}, {}, {}, 0)), "garbage"},
      {replying(reply(Status::Refused, {}, {}, "It broke.", 0)), "It broke."},
      {replying(reply(Status::NoSandbox, {}, {}, "the kernel lacks Landlock", 0)),
       "cannot be shown safely: the kernel lacks Landlock."},
      {script("exit 3"), "could not be read"},
      {replying(reply(Status::Picture, {1200, 1200}, {1200, 1200}, {}, cap + 2000)), "too much"},
  };
  for (const auto &c : cases) {
    // The expected text doubles as the mark of the hanging case, so changing that string also
    // changes which time limit the case gets.
    const bool hangs = QByteArray(c.errorPart) == "too long";
    const LoadResult r = run(c.helper, hangs ? quick : patient);
    EXPECT_FALSE(r.picture.has_value()) << c.helper.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
        << c.helper.toStdString() << ": " << r.error.toStdString();
  }
}

TEST_F(BadHelper, AWellFormedReplyIsBelievedOnlyAsFarAsItGoes) {
  // Colour channels above their alpha are no valid premultiplied pixel: they are clamped.
  const LoadResult r = run(replying(reply(protocol::Status::Picture, {4, 2}, {4, 2}, {}, 32)), {});
  // The 32 bytes sent are exactly 4 by 2 pixels of four bytes, so the size checks pass and only
  // the pixel values are in question.
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  EXPECT_EQ(r.picture->fitted, QSize(4, 2));
  // For premultiplied images QImage::pixel returns the stored value without dividing by alpha, so
  // the raw bytes can be compared.
  EXPECT_EQ(r.picture->image.pixel(0, 0), qRgba(0x7f, 0x7f, 0x7f, 0x7f));
}

TEST_F(BadHelper, AStopRequestKillsTheHelperAtOnce) {
  // A helper that would hang until the time limit; the stop request comes first.
  HelperLimits patient;
  patient.timeoutMs = 60000;
  std::stop_source source;
  std::thread stopper([&source] {
    // A short wait, so that the request arrives while the helper is already running rather than
    // before it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  const LoadResult r = run(script("exec sleep 30"), patient, source.get_token());
  // Must come before the checks: a std::thread that is still joinable when it is destroyed ends
  // the whole program.
  stopper.join();
  EXPECT_EQ(r.error, QLatin1String(kCancelledError)); // not the helper's own ending
  // 20 seconds is below both the script's 30 seconds of sleep and the 60 second time limit, so
  // only the stop request can explain an ending this early.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(LoadPictureFile, AStoppedLoadReturnsNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.bmp"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(keyedBitmap());
  f.close();
  std::stop_source source;
  // The stop is requested before the load begins. The file is a valid bitmap that would load
  // otherwise, so the error can only come from the request.
  source.request_stop();
  const LoadResult r = loadPicture(path, 1.0, source.get_token());
  EXPECT_FALSE(r.picture.has_value());
  EXPECT_EQ(r.error, QLatin1String(kCancelledError));
}

// --- metafiles at fractional device pixel ratios ------------------------------------------------

// How the helper used to work its raster out: again, from the ratio passed as six-digit text.
QSize rasterFromText(QSize fitted, qreal ratio) {
  // Six digits are too few when a side lands on a half. At 101/96 a width of 48 gives 50.5, which
  // rounds to 51, but the text reads 1.05208 and gives 50.49984, which rounds to 50.
  const double parsed = QByteArray::number(ratio, 'g', 6).toDouble();
  return QSize(int(std::lround(fitted.width() * parsed)),
               int(std::lround(fitted.height() * parsed)));
}

TEST(MetafileRaster, EveryScaleAndWidthIsDrawnAtTheSizeTheLoaderAsksFor) {
  // Scale factors 97/96..299/96 (the steps desktops offer) and every width up to the fit box.
  // The helper gets the ratio exactly and draws the raster the loader checks its reply against.
  // Where working it out from rounded text (the old way) disagreed, the helper's drawing code
  // draws the row in-process, and the first rows of those also go through the real helper.
  QTemporaryDir dir;
  // Counts the combinations where both methods differ; it also limits how many of them start a
  // helper process.
  int disagreed = 0;
  for (int step = 97; step <= 299; ++step) {
    const qreal ratio = step / 96.0;
    for (int width = 1; width <= 150; ++width) {
      // Widths stop at 150 and the height is 40, so the picture already fits and is not scaled
      // down: the fitted size is the natural size, and the ratio alone decides the raster.
      const FitSize fitted = fitToBox(width, 40);
      const FitSize raster = rasterSize(fitted, ratio);
      ASSERT_EQ(raster.width, int(std::lround(width * ratio))) << step << "/96, " << width;
      // Combinations on which both methods agree would prove nothing new, and skipping them keeps
      // about 30000 rounds quick.
      if (rasterFromText(QSize(fitted.width, fitted.height), ratio) ==
          QSize(raster.width, raster.height))
        continue;
      const QByteArray file = wmf({width, 40});
      std::vector<unsigned char> data(file.begin(), file.end());
      // Draws in this process at the size the loader would ask for, without the cost of starting a
      // helper.
      const tintwell::metafile::Rendered drawn =
          tintwell::metafile::render(data, {raster.width, raster.height});
      ASSERT_TRUE(drawn.surface);
      EXPECT_EQ(cairo_image_surface_get_width(drawn.surface.get()), raster.width);
      EXPECT_EQ(cairo_image_surface_get_height(drawn.surface.get()), raster.height);
      // Counts first, then compares, so the first eight differing rows go on to the real loader
      // and the later ones stop at the in-process check.
      if (++disagreed > 8) continue;
      const QString path = dir.filePath(QStringLiteral("%1-%2.wmf").arg(step).arg(width));
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(file);
      f.close();
      const LoadResult r = loadPicture(path, ratio);
      ASSERT_TRUE(r.picture.has_value())
          << step << "/96, " << width << ": " << r.error.toStdString();
      EXPECT_EQ(r.picture->natural, QSize(width, 40));
      EXPECT_EQ(r.picture->image.size(), QSize(raster.width, raster.height))
          << step << "/96, " << width;
    }
  }
  // Guards the test itself: were the table to hold no differing rows, the checks above would be
  // skipped and the loop would pass without testing anything.
  EXPECT_GT(disagreed, 8); // the table holds the cases that once failed
}

// --- the formats offered: the open dialog's file types, the launcher entry's MimeType ---------

// One small file of a format, as a user's file would be named (the fuzz targets' seeds, which
// make_seeds writes; an .svgz is the SVG seed gzipped).
struct OfferedCase {
  const char *seed; // below tests/fuzz/seeds
  // The name matters as much as the content: the dialog's patterns and the MIME type are both
  // looked up by its extension. One seed may appear under several names.
  const char *name;
};

void PrintTo(const OfferedCase &c, std::ostream *os) {
  *os << c.name;
}

const OfferedCase kOffered[] = {
    {"picture/rgb.bmp", "picture.bmp"},      {"picture/icon.ico", "picture.ico"},
    {"picture/cursor.cur", "picture.cur"},   {"picture/picture.jpg", "picture.jpg"},
    {"picture/picture.jpg", "picture.jpeg"}, {"picture/alpha.png", "picture.png"},
    {"picture/pixel.gif", "picture.gif"},    {"picture/picture.webp", "picture.webp"},
    {"picture/picture.tiff", "picture.tif"}, {"picture/picture.tiff", "picture.tiff"},
    {"picture/drawing.svg", "picture.svg"},  {"picture/drawing.svg", "picture.svgz"},
    {"metafile/drawing.emf", "picture.emf"}, {"metafile/placeable.wmf", "picture.wmf"},
};

QByteArray offeredContent(const OfferedCase &c) {
  QFile f(QStringLiteral(TINTWELL_FUZZ_SEEDS "/") + QLatin1String(c.seed));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << c.seed;
  const QByteArray bytes = f.readAll();
  // There is no separate seed for compressed drawings, so the extension decides whether the bytes
  // are packed here.
  return QByteArray(c.name).endsWith(".svgz") ? gzipped(bytes) : bytes;
}

// The open dialog's entries, each a title and its patterns: "All pictures" first, then one
// entry per format.
struct DialogEntry {
  QString title;
  QStringList patterns;
};
std::vector<DialogEntry> dialogEntries() {
  std::vector<DialogEntry> entries;
  // The last pair of brackets holds the patterns and all before it is the title: "X (*.a *.b)"
  // gives the title X and the patterns *.a and *.b.
  static const QRegularExpression entry(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
  for (const QString &filter : openDialogFilter().split(QStringLiteral(";;"))) {
    const QRegularExpressionMatch m = entry.match(filter);
    // Does not stop the test. An entry that fails to match is added with an empty title and no
    // patterns, so the positions of the others stay the same.
    EXPECT_TRUE(m.hasMatch()) << filter.toStdString();
    entries.push_back({m.captured(1), m.captured(2).split(u' ', Qt::SkipEmptyParts)});
  }
  return entries;
}

// The MIME types the launcher entry declares.
QSet<QString> declaredTypes() {
  QFile file(QStringLiteral(TINTWELL_DESKTOP_FILE));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QSet<QString> declared;
  // The nine characters cut off are "MimeType=". The list usually ends in a semicolon, and
  // skipping empty parts keeps that from adding an empty type.
  for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
    if (line.startsWith(QLatin1String("MimeType=")))
      for (const QString &type : line.mid(9).split(u';', Qt::SkipEmptyParts))
        declared.insert(type);
  return declared;
}

QString typeByName(const char *name) {
  // Matches by extension alone, so the name need not belong to an existing file and the content
  // cannot sway the answer.
  return QMimeDatabase().mimeTypeForFile(QLatin1String(name), QMimeDatabase::MatchExtension).name();
}

class Offered : public ::testing::TestWithParam<OfferedCase> {};

// A file of each format the loader reads is offered by the dialog (in "All pictures" and in
// its format's own entry) and by the launcher entry (its MIME type).
TEST_P(Offered, LoadsAndIsOfferedByTheDialogAndTheLauncher) {
  const OfferedCase &c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QLatin1String(c.name));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(offeredContent(c));
  }
  const LoadResult r = loadPicture(path);
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();

  // Compares type names as the system's MIME database gives them, so the launcher entry has to use
  // the same spelling as that database.
  EXPECT_TRUE(declaredTypes().contains(typeByName(c.name)))
      << typeByName(c.name).toStdString() << " is read but not in the launcher entry's MimeType";

  const std::vector<DialogEntry> entries = dialogEntries();
  // Must stop the test on failure, because the first entry is read right below; it also makes sure
  // that there are entries of single formats to search.
  ASSERT_GT(entries.size(), 1u);
  const bool inAll = QDir::match(entries[0].patterns, QLatin1String(c.name));
  EXPECT_EQ(entries[0].title, QStringLiteral("All pictures"));
  EXPECT_TRUE(inAll) << c.name << " loads, but \"All pictures\" leaves it out";
  // match gives true or false for a whole entry, so one that lists both *.jpg and *.jpeg still
  // counts once. Zero would mean a format left out, two a format listed twice.
  int ownEntries = 0;
  for (std::size_t i = 1; i < entries.size(); ++i)
    ownEntries += QDir::match(entries[i].patterns, QLatin1String(c.name));
  EXPECT_EQ(ownEntries, 1) << c.name << ": the dialog's entries of a single format that list it";
}

INSTANTIATE_TEST_SUITE_P(Formats, Offered, ::testing::ValuesIn(kOffered), [](const auto &info) {
  std::string name = info.param.name;
  // Dots are not allowed in test names; "picture.jpeg" becomes "picture_jpeg". The extension stays
  // in the name and keeps the cases apart.
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
});

// Nothing is offered that does not load: every pattern of the dialog and every MIME type of the
// launcher entry is that of a file above; and there is a file of every format the loader tells
// apart.
TEST(OfferedFormats, AreOnlyThoseThatLoad) {
  const std::vector<DialogEntry> entries = dialogEntries();
  // The opposite direction of the test above: each pattern must match at least one of the names
  // that are known to load. The "All pictures" entry is included.
  for (const DialogEntry &entry : entries)
    for (const QString &pattern : entry.patterns)
      EXPECT_TRUE(std::any_of(
          std::begin(kOffered), std::end(kOffered),
          [&pattern](const OfferedCase &c) { return QDir::match(pattern, QLatin1String(c.name)); }))
          << entry.title.toStdString() << ": nothing that loads matches " << pattern.toStdString();

  const QSet<QString> declared = declaredTypes();
  // With an empty set the loop below would have nothing to check and would pass.
  ASSERT_FALSE(declared.isEmpty()) << "no MimeType line";
  for (const QString &type : declared)
    EXPECT_TRUE(std::any_of(std::begin(kOffered), std::end(kOffered),
                            [&type](const OfferedCase &c) { return typeByName(c.name) == type; }))
        << type.toStdString() << " is declared, but no file above has that type";

  // Collects the formats recognised from the content of the seeds, as numbers so that they can be
  // compared with the enum's range.
  QSet<int> sniffed;
  for (const OfferedCase &c : kOffered) {
    const QByteArray bytes = offeredContent(c);
    sniffed.insert(int(sniff(reinterpret_cast<const unsigned char *>(bytes.constData()),
                             std::size_t(bytes.size()))));
  }
  // Relies on Unknown being the last enumerator and on the others counting up from 0 without gaps.
  // A format added before Unknown fails here until a seed for it is listed.
  for (int f = 0; f < int(Format::Unknown); ++f)
    EXPECT_TRUE(sniffed.contains(f)) << "no file above of format " << f << " of Format.h";
}

// --- real-world files (tests/pictures/real, see its README) -----------------------------------

class RealWorld : public ::testing::Test {
protected:
  void SetUp() override {
    root = QString::fromUtf8(TINTWELL_REAL_PICTURES);
    // A fatal failure in SetUp keeps the test body from running, so a missing folder is reported
    // once instead of as many failed loads.
    ASSERT_TRUE(QDir(root).exists())
        << "the real-world pictures are missing: " << root.toStdString();
  }
  QString file(const char *relative) const {
    const QString path = QDir(root).filePath(QLatin1String(relative));
    // Reports a missing sample by its path and carries on; the load that follows then fails too.
    EXPECT_TRUE(QFileInfo::exists(path)) << "missing: " << path.toStdString();
    return path;
  }
  QString root;
};

TEST_F(RealWorld, EveryFileLoadsOrGivesAClearError) {
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  int seen = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    // The README and the licence texts lie among the pictures but are not samples, and they are
    // left out of the count.
    if (path.endsWith(QLatin1String(".md")) || path.contains(QLatin1String("/licences/"))) continue;
    ++seen;
    const LoadResult r = loadPicture(path);
    if (r.picture) {
      EXPECT_TRUE(r.error.isEmpty());
      // The default ratio is 1 here, so the image has exactly as many pixels as the fitted size.
      EXPECT_EQ(QSize(r.picture->image.size()), r.picture->fitted) << path.toStdString();
    } else {
      EXPECT_FALSE(r.error.isEmpty()) << path.toStdString();
      EXPECT_TRUE(r.error.endsWith(u'.')) << path.toStdString() << ": " << r.error.toStdString();
    }
  }
  // Catches a sample that went missing or a folder that was not searched. Adding or removing a
  // file means changing this number.
  EXPECT_EQ(seen, 27); // every file the README lists
}

struct RealCase {
  const char *file;
  QSize natural; // invalid: an error is expected
  PictureKind kind;
};

void PrintTo(const RealCase &c, std::ostream *os) {
  *os << c.file;
}

// Takes the folder check and file() from the fixture above and adds only the parameter, so the
// same SetUp runs for each row.
class RealWorldFiles : public RealWorld, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealWorldFiles, HaveTheirNaturalSizeOrAnError) {
  const RealCase &c = GetParam();
  const LoadResult r = loadPicture(file(c.file));
  // For these rows the kind is not compared, so its value in the table has no effect.
  if (!c.natural.isValid()) {
    EXPECT_FALSE(r.picture.has_value());
    EXPECT_FALSE(r.error.isEmpty());
    return;
  }
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  EXPECT_EQ(r.picture->natural, c.natural);
  EXPECT_EQ(r.picture->kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, RealWorldFiles,
    ::testing::Values(RealCase{"jpeg/testorig.jpg", {227, 149}, PictureKind::Jpeg},
                      RealCase{"jpeg/testimgari.jpg", {227, 149}, PictureKind::Jpeg},
                      RealCase{"jpeg/testorig12.jpg", {}, PictureKind::Jpeg},
                      RealCase{"jpeg/truncated_jpeg.jpg", {100, 100}, PictureKind::Jpeg},
                      RealCase{"jpeg/junk_jpeg_header.jpg", {1024, 768}, PictureKind::Jpeg},
                      RealCase{"jpeg/hopper_bad_exif.jpg", {500, 500}, PictureKind::Jpeg},
                      RealCase{"bmp/vgl_6434_0018a.bmp", {119, 96}, PictureKind::Bitmap},
                      RealCase{"emf/drawing.emf", {110, 110}, PictureKind::Metafile},
                      RealCase{"emf/test-000.emf", {464, 239}, PictureKind::Metafile},
                      RealCase{"wmf/drawing.wmf", {110, 110}, PictureKind::Metafile},
                      RealCase{"wmf/examples_text.wmf", {337, 453}, PictureKind::Metafile}));

TEST_F(RealWorld, AdobeCmykComesOutInRgb) {
  const LoadResult r = loadPicture(file("jpeg/pil_sample_cmyk.jpg"));
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  EXPECT_EQ(r.picture->natural, QSize(100, 100));
  // Adobe files store their ink values inverted. A decoder that missed this would turn the full
  // red into none, far outside a tolerance of 4.
  EXPECT_TRUE(fixtures::near(r.picture->image.pixel(0, 0), qRgb(255, 13, 27), 4));
}

TEST_F(RealWorld, AllExifOrientationsComeOutUpright) {
  const LoadResult upright = loadPicture(file("exif/Landscape_1.jpg"));
  ASSERT_TRUE(upright.picture.has_value()) << upright.error.toStdString();
  // The file with orientation 1 needs no turning, so its pixels serve as the pattern for the
  // others.
  const QImage reference = upright.picture->image;
  // Includes 0, which is no valid orientation and must be shown as stored. The reference is
  // compared with itself at 1, which costs little and keeps the loop simple.
  for (int n = 0; n <= 8; ++n) {
    const QString name = QStringLiteral("exif/Landscape_%1.jpg").arg(n);
    const LoadResult r = loadPicture(QDir(root).filePath(name));
    ASSERT_TRUE(r.picture.has_value()) << name.toStdString() << ": " << r.error.toStdString();
    EXPECT_EQ(r.picture->natural, QSize(1800, 1200)) << name.toStdString();
    // Has to end the test on a mismatch, since the loop below reads both images with the same
    // coordinates.
    ASSERT_EQ(r.picture->image.size(), reference.size()) << name.toStdString();
    long long difference = 0;
    for (int y = 0; y < reference.height(); ++y)
      for (int x = 0; x < reference.width(); ++x) {
        const QRgb a = reference.pixel(x, y), b = r.picture->image.pixel(x, y);
        difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b));
      }
    // The mean difference of a single channel on the 0 to 255 scale. The files were compressed
    // separately, so exact equality cannot be asked for, but a picture turned the wrong way would
    // differ by much more.
    const double mean = double(difference) / (3.0 * reference.width() * reference.height());
    EXPECT_LT(mean, 6.0) << name.toStdString();
  }
}

TEST_F(RealWorld, MetafilesAreTransparentWhereTheyDrawNothing) {
  for (const char *name : {"emf/drawing.emf", "wmf/drawing.wmf"}) {
    const LoadResult r = loadPicture(file(name));
    ASSERT_TRUE(r.picture.has_value()) << name << ": " << r.error.toStdString();
    const QImage &image = r.picture->image;
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << name; // outside the circle
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_TRUE(fixtures::near(centre, qRgb(255, 0, 0), 10)) << name;
    // Checked apart from the colour, because a premultiplied pixel of the right colour could still
    // be partly transparent.
    EXPECT_EQ(qAlpha(centre), 255) << name;
  }
}

TEST_F(RealWorld, CorruptedMetafilesNeverTakeTheProcessDown) {
  QDirIterator it(QDir(root).filePath(QStringLiteral("emf-corrupted")), QDir::Files);
  int seen = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    ++seen;
    const LoadResult r = loadPicture(path);
    // The two sides are unequal exactly when either a picture or an error is present, so both at
    // once and neither at all fail alike.
    EXPECT_NE(r.picture.has_value(), !r.error.isEmpty()) << path.toStdString();
    // A helper that crashes is reported with its signal number, as the table of broken helpers
    // shows. The load would count as a proper error, but here the decoder itself is expected to
    // refuse the file without crashing.
    EXPECT_FALSE(r.error.contains(QLatin1String("signal"))) << path.toStdString();
  }
  EXPECT_EQ(seen, 4);
}

// Drawn over white, each metafile looks like its reference rendering scaled to the same size:
// its frame fills the picture (an EMF whose bounds reach past its frame once came out too small
// and off-centre).
TEST_F(RealWorld, MetafilesMatchTheirReferenceRenderings) {
  for (const auto &[name, reference] : {std::pair{"emf/drawing.emf", "emf/drawing_emf_ref.png"},
                                        std::pair{"wmf/drawing.wmf", "wmf/drawing_wmf_ref.png"}}) {
    const LoadResult r = loadPicture(file(name));
    ASSERT_TRUE(r.picture.has_value()) << name << ": " << r.error.toStdString();
    // White is laid down first, since the loaded image is transparent where nothing is drawn and
    // this format has no alpha to compare.
    QImage ours(r.picture->image.size(), QImage::Format_RGB32);
    ours.fill(Qt::white);
    // The temporary painter ends with this statement, so the drawing is finished before the pixels
    // are read.
    QPainter(&ours).drawImage(0, 0, r.picture->image);
    // Stretched to exactly our size, so both can be compared pixel by pixel even where truncation
    // changed the proportions slightly.
    const QImage theirs = QImage(file(reference))
                              .scaled(ours.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    // A reference that cannot be read gives a null image, and reading pixels from it would be
    // meaningless.
    ASSERT_FALSE(theirs.isNull()) << reference;
    long long difference = 0;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
        difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b));
      }
    // Averaged over all pixels and channels. Differences in edge smoothing between two renderers
    // stay small in the mean, while a drawing that is shifted or too small leaves whole areas
    // different.
    const double mean = double(difference) / (3.0 * ours.width() * ours.height());
    EXPECT_LT(mean, 8.0) << name;
  }
}

} // namespace
