// Writes the fuzz targets' seed inputs: small valid files of every kind the targets read.
//
//   make_seeds <folder>
//
// fills <folder>/core, jpeg, picture, bmp, png, tiff, webp and metafile. The seeds in
// tests/fuzz/seeds were made with it.
#include "Fixtures.h"
#include "WebpFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <initializer_list>
#include <vector>

using fixtures::put16;
using fixtures::put32;

namespace {

// Writes one seed whole, creating its folder on the way. Empty bytes count as a failure, so an
// encoder that produced nothing shows up in the exit status instead of leaving an empty seed
// behind.
bool write(const QString &folder, const char *name, const QByteArray &bytes) {
  if (bytes.isEmpty()) return false;
  QDir().mkpath(folder);
  QFile f(QDir(folder).filePath(QLatin1String(name)));
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// QBuffer writes straight into the array, so the bytes are complete before the buffer is closed. A
// failed encoding is only reported on stderr here; when it left no bytes, write turns the result
// down.
QByteArray encode(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) std::fprintf(stderr, "cannot write %s\n", format);
  return bytes;
}

// One raw byte for each channel value, then the text without its terminating zero. The fifteen
// values of initial with "255" make 18 bytes; an empty list leaves the text alone.
QByteArray coreSeed(std::initializer_list<int> channels, const char *text) {
  QByteArray b;
  for (int c : channels)
    b.append(char(c));
  return b + text;
}

// WMF records: size in 16-bit words, function, parameters.
QByteArray wmfRecords() {
  QByteArray records;
  const auto record = [&records](unsigned function, std::initializer_list<unsigned> params) {
    fixtures::appendWmfRecord(records, function, params);
  };
  // WMF stores a call's parameters last to first, so y comes before x in all these records.
  record(0x020B, {0, 0});                 // SetWindowOrg
  // Height first: a window 60 units wide and 40 high, the same extent as the placeable header's
  // box.
  record(0x020C, {40, 60});               // SetWindowExt
  // Style, the colour's low word, its high word, hatch. The colour is 0x000080FF with red in the
  // lowest byte: red 255, green 128, blue 0.
  record(0x02FC, {0, 0x80FF, 0x0000, 0}); // CreateBrushIndirect: solid orange
  // Objects are numbered in the order of their creation from 0, so this picks the brush just made.
  // It has to come before the shapes that are filled with it.
  record(0x012D, {0});                    // SelectObject
  // Bottom, right, top, left: from (10, 10) to (50, 30). The ellipse below likewise spans (30, 20)
  // to (60, 40).
  record(0x041B, {30, 50, 10, 10});       // Rectangle
  record(0x0418, {40, 60, 20, 30});       // Ellipse
  record(0x0000, {});                     // EOF
  return records;
}

// The standard header of nine words, needed by both WMF seeds. It holds the length of the whole
// metafile in words, so the records must be built first: they take 38 words, which gives 47 here.
QByteArray wmfHeader(const QByteArray &records) {
  QByteArray b;
  put16(b, 1);
  put16(b, 9);
  put16(b, 0x0300);
  put32(b, quint32(9 + records.size() / 2));
  // One object slot, for the brush. Creating a second object in wmfRecords would need a higher
  // count here.
  put16(b, 1); // objects
  // The brush, rectangle and ellipse records each have three words of size and function and four
  // parameters. A record with more parameters would have to raise this number.
  put32(b, 7); // largest record in words
  put16(b, 0);
  return b;
}

// Puts the 22-byte placeable header in front of the same metafile that plainWmf returns. It adds a
// bounding box and a scale, which the standard header has no room for.
QByteArray placeableWmf() {
  QByteArray b;
  put32(b, 0x9AC6CDD7);
  put16(b, 0);
  // Left, top, right, bottom. At 96 units per inch the 60 by 40 box is 0.625 by about 0.417
  // inches.
  put16(b, 0), put16(b, 0), put16(b, 60), put16(b, 40);
  put16(b, 96); // units per inch
  put32(b, 0);
  unsigned checksum = 0;
  // The checksum is the XOR of the header's first ten words, so it comes after the other fields
  // are in place. Going through quint8 keeps bytes of 0x80 and above from being sign-extended into
  // the upper bits. These fields give 0x5765.
  for (int i = 0; i < 20; i += 2)
    checksum ^= quint8(b[i]) | quint8(b[i + 1]) << 8;
  put16(b, checksum);
  const QByteArray records = wmfRecords();
  return b + wmfHeader(records) + records;
}

// With no placeable header in front, the window records are all that tells the picture's extent,
// and no units per inch are given.
QByteArray plainWmf() {
  const QByteArray records = wmfRecords();
  return wmfHeader(records) + records;
}

// An EMF of 2 by 1 cm: header, a brush, a rectangle, an ellipse, end of file.
QByteArray emf() {
  // The records are built before the header, because the header states the file's length and the
  // number of records.
  QByteArray records;
  int count = 0;
  auto record = [&](unsigned type, std::initializer_list<quint32> params) {
    put32(records, type);
    // An EMF record's size is in bytes and includes its own type and size fields: the brush with
    // four parameters takes 24.
    put32(records, quint32(8 + 4 * params.size()));
    for (quint32 p : params)
      put32(records, p);
    ++count;
  };
  // Object index, style, colour, hatch. Index 0 stands for the metafile itself, so the first brush
  // is number 1. The colour 0x0000C000 is green 192.
  record(39, {1, 0, 0x0000C000, 0}); // CreateBrushIndirect: solid green
  record(37, {1});                   // SelectObject
  // EMF rectangles run left, top, right, bottom, unlike the WMF ones above.
  record(43, {5, 5, 40, 30});        // Rectangle
  record(42, {40, 5, 70, 30});       // Ellipse
  // No palette entries, the offset at which they would begin, and the record's own size repeated
  // at its end: 8 + 3 * 4 = 20.
  record(14, {0, 16, 20});           // EOF
  ++count;                           // the header

  QByteArray h;
  put32(h, 1);  // EMR_HEADER
  put32(h, 88); // its size
  for (quint32 v : {0u, 0u, 75u, 37u})
    put32(h, v); // bounds, device units
  for (quint32 v : {0u, 0u, 2000u, 1000u})
    put32(h, v);        // frame, hundredths of a millimetre
  put32(h, 0x464D4520); // " EMF"
  put32(h, 0x00010000); // version
  // The five records take 104 bytes, so the file is 192 bytes long.
  put32(h, quint32(88 + records.size()));
  put32(h, quint32(count));
  // One more than the single brush, because the reserved index 0 is counted too.
  put16(h, 2); // handles
  put16(h, 0);
  put32(h, 0);                   // description length
  put32(h, 0);                   // description offset
  put32(h, 0);                   // palette entries
  // Device pixels and millimetres tie the bounds to the frame: 20 mm at 1024 pixels per 270 mm is
  // about 75.9 pixels, and 10 mm at 768 per 203 mm about 37.8, in line with the bounds of 75 and
  // 37.
  put32(h, 1024), put32(h, 768); // device, pixels
  put32(h, 270), put32(h, 203);  // device, millimetres
  return h + records;
}

// A 4 by 2 bitmap of 16 or 32 bits a pixel with explicit colour masks.
QByteArray maskedBitmap(bool wide) {
  QByteArray b("BM");
  // Four pixels take 16 or 8 bytes, both multiples of four, so the rows need no padding. The
  // pixels start after the file header, the info header and the three masks, at byte 66.
  const quint32 stride = wide ? 16 : 8, pixelsAt = 14 + 40 + 12;
  put32(b, pixelsAt + 2 * stride);
  put32(b, 0);
  put32(b, pixelsAt);
  // The negative height is stored as its two's complement and makes the first row in the file the
  // top one.
  put32(b, 40), put32(b, 4), put32(b, quint32(-2)); // top-down
  put16(b, 1), put16(b, wide ? 32 : 16);
  // With this compression value and a 40-byte header, the red, green and blue masks follow the
  // header directly, before the pixels.
  put32(b, 3); // BI_BITFIELDS
  put32(b, 2 * stride), put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
  if (wide)
    put32(b, 0x00FF0000), put32(b, 0x0000FF00), put32(b, 0x000000FF);
  else
    put32(b, 0xF800), put32(b, 0x07E0), put32(b, 0x001F); // 5-6-5
  // Pixels at even positions are blue and those at odd positions red. The width is even, so both
  // rows start with blue and the columns come out striped.
  for (int i = 0; i < 8; ++i)
    wide ? put32(b, i % 2 ? 0x00FF0000 : 0x000000FF) : put16(b, i % 2 ? 0xF800 : 0x001F);
  return b;
}

// Qt's writer stores a cursor as an icon (type 1): made a cursor, type 2, whose first entry has
// its hot spot at the top left where an icon's entry holds planes and bits per pixel.
QByteArray cursor(const QImage &image) {
  QByteArray b = encode(image, "CUR");
  // The patches below need the 6-byte directory and one 16-byte entry. Too short a result becomes
  // an empty array, which write reports as a failure.
  if (b.size() < 6 + 16) return {};
  b[2] = 2;
  b.replace(6 + 4, 4, QByteArray(4, '\0'));
  return b;
}

} // namespace

int main(int argc, char **argv) {
  // Must be set before the application object is constructed, which picks its platform then;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after the application object has taken Qt's own options out of argv, so only the
  // folder should be left.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  // The &= below does not short-circuit: after a failed seed the others are still written, and the
  // failure stays recorded.
  bool ok = true;

  const QString core = root.filePath(QStringLiteral("core"));
  const std::initializer_list<int> initial{255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  ok &= write(core, "initial", coreSeed(initial, "255"));
  ok &= write(core, "leading-zeros", coreSeed({10, 11, 12}, "007"));
  ok &= write(core, "long", coreSeed({}, "99999999999"));
  ok &= write(core, "hex", coreSeed(initial, "0x1F"));
  ok &= write(core, "dollar", coreSeed(initial, "$FF"));
  ok &= write(core, "signed", coreSeed(initial, " +12"));
  ok &= write(core, "negative", coreSeed(initial, "-7"));
  ok &= write(core, "letters", coreSeed(initial, "12a"));
  ok &= write(core, "colour-hex", coreSeed(initial, " #1a2B3c\n"));
  ok &= write(core, "colour-rgb", coreSeed(initial, "rgb(10%, 20.5 , 3e1)"));
  ok &= write(core, "colour-rgb-blanks", coreSeed(initial, "RGBA(255 50% -1)"));
  ok &= write(core, "colour-name", coreSeed(initial, "RebeccaPurple"));

  const QString jpeg = root.filePath(QStringLiteral("jpeg"));
  // One recipe is changed step by step, so each setting lasts until it is put back: progressive is
  // switched off before the gray seed, and the colour returns to YCbCr before the Exif ones.
  fixtures::JpegRecipe recipe;
  recipe.image = fixtures::quadrants(16, 8);
  recipe.quality = 50;
  ok &= write(jpeg, "ycbcr.jpg", fixtures::encodeJpeg(recipe));
  recipe.progressive = true;
  ok &= write(jpeg, "progressive.jpg", fixtures::encodeJpeg(recipe));
  recipe.progressive = false;
  recipe.colour = fixtures::JpegColour::Gray;
  ok &= write(jpeg, "gray.jpg", fixtures::encodeJpeg(recipe));
  recipe.colour = fixtures::JpegColour::AdobeCmyk;
  ok &= write(jpeg, "cmyk.jpg", fixtures::encodeJpeg(recipe));
  recipe.colour = fixtures::JpegColour::AdobeYcck;
  ok &= write(jpeg, "ycck.jpg", fixtures::encodeJpeg(recipe));
  recipe.colour = fixtures::JpegColour::Rgb;
  ok &= write(jpeg, "rgb.jpg", fixtures::encodeJpeg(recipe));
  recipe.colour = fixtures::JpegColour::YCbCr;
  recipe.orientation = 6;
  ok &= write(jpeg, "exif-6.jpg", fixtures::encodeJpeg(recipe));
  recipe.orientation = 3;
  recipe.littleEndianExif = true;
  ok &= write(jpeg, "exif-3-le.jpg", fixtures::encodeJpeg(recipe));
  // Starts afresh, which also drops the orientation and byte order left from the Exif seeds.
  recipe = {};
  recipe.image = fixtures::quadrants(300, 20); // decoded at a reduced scale
  recipe.quality = 30;
  ok &= write(jpeg, "wide.jpg", fixtures::encodeJpeg(recipe));

  const QString picture = root.filePath(QStringLiteral("picture"));
  const QImage image = fixtures::quadrants(12, 8);
  ok &= write(picture, "rgb.bmp", encode(image, "BMP"));
  ok &=
      write(picture, "indexed.bmp", encode(image.convertToFormat(QImage::Format_Indexed8), "BMP"));
  ok &= write(picture, "mono.bmp", encode(image.convertToFormat(QImage::Format_Mono), "BMP"));
  // scaled ignores the aspect ratio by default, so the 12 by 8 picture is stretched to a full 16
  // by 16 square.
  ok &= write(picture, "icon.ico", encode(image.scaled(16, 16), "ICO"));
  ok &= write(picture, "cursor.cur", cursor(image.scaled(16, 16)));
  ok &= write(picture, "alpha.png", encode(image.convertToFormat(QImage::Format_ARGB32), "PNG"));
  // Qt reads GIF but does not write it: one white pixel, by hand.
  ok &= write(picture, "pixel.gif",
              QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                         "\x00\x00\x00\xff\xff\xff"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                         "\x02\x02\x44\x01\x00\x3b",
                         35));
  ok &= write(picture, "picture.tiff", encode(image, "TIFF"));
  ok &= write(picture, "picture.webp", encode(image, "WEBP"));
  ok &= write(picture, "drawing.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
              "<rect x=\"150\" width=\"150\" height=\"200\" fill=\"#00ff00\"/>"
              "<text x=\"10\" y=\"20\">Text</text></svg>\n");
  recipe = {};
  recipe.image = image;
  recipe.quality = 50;
  ok &= write(picture, "picture.jpg", fixtures::encodeJpeg(recipe));

  // The streamed decoders' own seeds.
  const QString bmp = root.filePath(QStringLiteral("bmp"));
  ok &= write(bmp, "rgb.bmp", encode(image, "BMP"));
  ok &= write(bmp, "indexed.bmp", encode(image.convertToFormat(QImage::Format_Indexed8), "BMP"));
  ok &= write(bmp, "mono.bmp", encode(image.convertToFormat(QImage::Format_Mono), "BMP"));
  ok &= write(bmp, "alpha.bmp", encode(image.convertToFormat(QImage::Format_ARGB32), "BMP"));
  ok &= write(bmp, "rle8.bmp", fixtures::rleBitmap(fixtures::Rle::Eight));
  ok &= write(bmp, "rle4.bmp", fixtures::rleBitmap(fixtures::Rle::Four));
  ok &= write(bmp, "masks16.bmp", maskedBitmap(false));
  ok &= write(bmp, "masks32.bmp", maskedBitmap(true));
  const QString png = root.filePath(QStringLiteral("png"));
  ok &= write(png, "alpha.png", encode(image.convertToFormat(QImage::Format_ARGB32), "PNG"));
  ok &= write(png, "rgb.png", encode(image, "PNG"));
  ok &= write(png, "indexed.png", encode(image.convertToFormat(QImage::Format_Indexed8), "PNG"));
  ok &= write(png, "gray.png", encode(image.convertToFormat(QImage::Format_Grayscale8), "PNG"));
  // RGBA64 makes the writer store 16 bits per channel.
  ok &= write(png, "deep.png", encode(image.convertToFormat(QImage::Format_RGBA64), "PNG"));
  ok &= write(png, "mono.png", encode(image.convertToFormat(QImage::Format_Mono), "PNG"));
  const QString tiff = root.filePath(QStringLiteral("tiff"));
  ok &= write(tiff, "rgb.tiff", encode(image, "TIFF"));
  ok &= write(tiff, "alpha.tiff", encode(image.convertToFormat(QImage::Format_ARGB32), "TIFF"));
  ok &= write(tiff, "indexed.tiff", encode(image.convertToFormat(QImage::Format_Indexed8), "TIFF"));
  ok &= write(tiff, "mono.tiff", encode(image.convertToFormat(QImage::Format_Mono), "TIFF"));
  ok &= write(tiff, "gray.tiff", encode(image.convertToFormat(QImage::Format_Grayscale8), "TIFF"));

  const QString webp = root.filePath(QStringLiteral("webp"));
  using fixtures::WebpCoding;
  const QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
  QImage half = alpha;
  // The left half becomes magenta with alpha 0, 40, 80, 120, 160 and 200 from column 0 to 5, and
  // the right half stays opaque. half is a copy that detaches on the first write, so alpha keeps
  // its pixels.
  for (int y = 0; y < half.height(); ++y)
    for (int x = 0; x < half.width() / 2; ++x)
      half.setPixel(x, y, qRgba(255, 0, 255, x * 40));
  ok &= write(webp, "lossy.webp", fixtures::encodeWebp(image, WebpCoding::Lossy, 50));
  ok &= write(webp, "lossless.webp", fixtures::encodeWebp(image, WebpCoding::Lossless));
  ok &= write(webp, "alpha-lossy.webp", fixtures::encodeWebp(half, WebpCoding::Lossy, 50));
  ok &= write(webp, "alpha-lossless.webp", fixtures::encodeWebp(half, WebpCoding::Lossless));
  // The first frame smaller than the canvas, at an offset; the second covers it all.
  const std::vector<fixtures::WebpFrame> frames = {{image.scaled(6, 4), QPoint(4, 2)},
                                                   {half, QPoint(0, 0)}};
  // The first frame covers (4, 2) up to (10, 6) of the 12 by 8 canvas. WebP stores frame offsets
  // halved, so they have to be even.
  ok &= write(webp, "animated-lossy.webp",
              fixtures::encodeAnimatedWebp(image.size(), frames, WebpCoding::Lossy));
  ok &= write(webp, "animated-lossless.webp",
              fixtures::encodeAnimatedWebp(image.size(), frames, WebpCoding::Lossless));
  // The end-to-end test's picture: a red first frame on the bottom-right quarter of the canvas,
  // then a green one over all of it.
  QImage red(60, 40, QImage::Format_ARGB32), green(120, 80, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so both are filled throughout. qRgb sets alpha to
  // 255, which makes the frames opaque.
  red.fill(qRgb(255, 0, 0));
  green.fill(qRgb(0, 255, 0));
  ok &= write(webp, "animated-red-quarter.webp",
              fixtures::encodeAnimatedWebp(QSize(120, 80), {{red, QPoint(60, 40)}, {green, {}}},
                                           WebpCoding::Lossless));

  const QString metafile = root.filePath(QStringLiteral("metafile"));
  ok &= write(metafile, "placeable.wmf", placeableWmf());
  ok &= write(metafile, "plain.wmf", plainWmf());
  ok &= write(metafile, "drawing.emf", emf());
  // 1 when any seed could not be made or written, apart from the 2 for wrong usage.
  return ok ? 0 : 1;
}
