#pragma once

// Small pictures made at run time for the picture tests.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <initializer_list>

namespace fixtures {

enum class JpegColour { Rgb, YCbCr, Gray, AdobeCmyk, AdobeYcck };

struct JpegRecipe {
  QImage image; // the picture to store (as it is stored, before any EXIF orientation)
  JpegColour colour = JpegColour::YCbCr;
  bool progressive = false;
  int orientation = 0; // EXIF orientation to record; 0 = no EXIF block
  bool littleEndianExif = false;
  int quality = 95;
};

QByteArray encodeJpeg(const JpegRecipe &recipe);

// An EXIF APP1 payload ("Exif\0\0" + TIFF) holding only an orientation tag.
QByteArray exifBlock(int orientation, bool littleEndian);

// A picture with four differently coloured quadrants (red, green / blue, yellow).
QImage quadrants(int w, int h);
QRgb quadrantColour(int index); // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right

// True when the colours differ by at most tolerance in every channel.
bool near(QRgb a, QRgb b, int tolerance);

// The picture as a file of the given format would hold it (Qt's writer, default settings).
inline QByteArray encoded(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Little-endian 16- and 32-bit values, as metafiles store them.
void put16(QByteArray &b, unsigned v);
void put32(QByteArray &b, quint32 v);

// A 4 by 2 bitmap with a two-colour table, 0 red and 1 green, its rows run-length compressed:
// the bottom row a run of green, the top row two red then two green. Skipping is RLE8 whose top
// row starts with a delta code over two pixels instead of the run of red (skipped pixels take
// colour 0, so the picture is the same).
enum class Rle { Eight, Four, EightSkipping };
QByteArray rleBitmap(Rle compression);

// One WMF record: its size in 16-bit words, its function, its parameters.
void appendWmfRecord(QByteArray &records, unsigned function,
                     std::initializer_list<unsigned> params);

} // namespace fixtures

namespace fixtures {

// Large gradient pictures written a row at a time, never held whole: red rises left to right,
// green top to bottom, blue is 0. For loading pictures of tens of megapixels.
bool writeGradientPng(const QString &path, int width, int height);
bool writeGradientBmp(const QString &path, int width, int height);
QRgb gradientAt(int x, int y, int width, int height);

} // namespace fixtures
