/*
 * Builds picture files for tests, some through libjpeg and libpng and some byte by byte. quadrants
 * paints a picture in four colours, which encodeJpeg can compress as a recipe says, with exifBlock
 * supplying the orientation. put16 and put32 append little-endian numbers, and the WMF records and
 * both bitmap builders rest on them. The gradient writers take their pixels from gradientAt and
 * keep one row at a time, so a large file needs little memory. No changing state is shared between
 * the functions.
 */
#include "Fixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include <QFile>

namespace fixtures {

// The payload of a JPEG APP1 segment: the Exif tag, then a tiny TIFF structure, 44 bytes in all.
// Only the numbers follow the chosen byte order.
QByteArray exifBlock(int orientation, bool littleEndian) {
  // The explicit length keeps both zero bytes, at which a plain C string would end.
  QByteArray b("Exif\0\0", 6);
  auto u16 = [&](unsigned v) {
    if (littleEndian)
      b.append(char(v & 0xFF)).append(char(v >> 8));
    else
      b.append(char(v >> 8)).append(char(v & 0xFF));
  };
  auto u32 = [&](unsigned v) {
    if (littleEndian) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    } else {
      u16(v >> 16);
      u16(v & 0xFFFF);
    }
  };
  b.append(littleEndian ? "II" : "MM");
  u16(42);
  // Offsets count from the byte order mark, not from the Exif tag before it.
  u32(8);      // first IFD right after the header
  u16(2);      // two entries: a resolution unit to step over, then the orientation
  u16(0x0128); // ResolutionUnit, SHORT, 1, inches
  u16(3);
  u32(1);
  u16(2);
  u16(0);
  u16(0x0112); // Orientation, SHORT, 1
  u16(3);
  u32(1);
  // A SHORT sits in the first two bytes of the four-byte value field in either byte order, hence a
  // value and then a zero. Orientation 6 is 00 06 00 00 in big-endian; one u32 would put it in the
  // wrong half.
  u16(unsigned(orientation));
  u16(0);
  u32(0); // no next IFD
  return b;
}

QByteArray encodeJpeg(const JpegRecipe &recipe) {
  const QImage image = recipe.image.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The standard handler ends the process on an error, so there is no failure for the caller to
  // check.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates the memory itself and leaves it to the caller
  // to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(image.width());
  cinfo.image_height = JDIMENSION(image.height());
  const bool cmyk =
      recipe.colour == JpegColour::AdobeCmyk || recipe.colour == JpegColour::AdobeYcck;
  const bool gray = recipe.colour == JpegColour::Gray;
  cinfo.input_components = cmyk ? 4 : gray ? 1 : 3;
  cinfo.in_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
  // Picks the file's colour space from in_color_space, which must therefore be set already, and
  // resets the other settings, so every change comes after it. RGB input becomes YCbCr unless the
  // switch below says otherwise.
  jpeg_set_defaults(&cinfo);
  switch (recipe.colour) {
  case JpegColour::Rgb: jpeg_set_colorspace(&cinfo, JCS_RGB); break;
  case JpegColour::AdobeYcck: jpeg_set_colorspace(&cinfo, JCS_YCCK); break;
  default: break;
  }
  jpeg_set_quality(&cinfo, recipe.quality, TRUE);
  if (recipe.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Markers may only be written between the start and the first scanline. The orientation is just
  // noted, the pixels are not turned; 0 writes no Exif block.
  if (recipe.orientation != 0) {
    const QByteArray exif = exifBlock(recipe.orientation, recipe.littleEndianExif);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()),
                      unsigned(exif.size()));
  }
  // Four bytes a pixel fit the widest layout, CMYK; RGB and gray use the front of the row.
  std::vector<unsigned char> row(std::size_t(image.width()) * 4);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uchar *src = image.constScanLine(int(cinfo.next_scanline));
    for (int x = 0; x < image.width(); ++x) {
      const int r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
      if (cmyk) {
        // Stored the way Adobe writes it: inverted, 255 = no ink.
        const int m = std::max({r, g, b, 1});
        // The largest channel becomes the black value and the others are scaled up to it. (220,
        // 30, 30) gives 255, 34, 34, 220, and 34 * 220 / 255 leads back to 29. Black has m = 1,
        // which avoids a division by zero.
        row[4 * x] = static_cast<unsigned char>(r * 255 / m);
        row[4 * x + 1] = static_cast<unsigned char>(g * 255 / m);
        row[4 * x + 2] = static_cast<unsigned char>(b * 255 / m);
        row[4 * x + 3] = static_cast<unsigned char>(m);
      } else if (gray) {
        row[x] = static_cast<unsigned char>(qGray(r, g, b));
      } else {
        row[3 * x] = static_cast<unsigned char>(r);
        row[3 * x + 1] = static_cast<unsigned char>(g);
        row[3 * x + 2] = static_cast<unsigned char>(b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // buffer and size have their final values only after this call.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
  std::free(buffer);
  return out;
}

// index runs from 0 to 3, left to right and then down: red, green, blue, yellow.
QRgb quadrantColour(int index) {
  static const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 220),
                                  qRgb(230, 220, 30)};
  return colours[index];
}

// With odd sizes the right and bottom parts get the extra pixel. In a 12 by 8 picture (6, 3) is
// green and (5, 4) blue.
QImage quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, quadrantColour((y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)));
  return image;
}

// Each channel may differ by up to the tolerance, inclusive; alpha is not compared.
bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Low byte first; bits above the sixteenth are dropped.
void put16(QByteArray &b, unsigned v) {
  b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

void appendWmfRecord(QByteArray &records, unsigned function,
                     std::initializer_list<unsigned> params) {
  // The size counts its own two words and the function word as well, so four parameters give 7.
  put32(records, quint32(3 + params.size()));
  put16(records, function);
  for (unsigned p : params)
    put16(records, p);
}

QByteArray rleBitmap(Rle compression) {
  // Bottom row first: a run of four green, end of line; then the top row, end of bitmap.
  QByteArray rows;
  switch (compression) {
  case Rle::Eight: // a run's second byte is its pixels' index
    // The length is explicit because of the zero bytes. The top row comes out as two pixels of
    // index 0 and two of index 1.
    rows = QByteArray("\x04\x01\x00\x00\x02\x00\x02\x01\x00\x01", 10);
    break;
  case Rle::Four: // each run byte holds two pixels' indices
    rows = QByteArray("\x04\x11\x00\x00\x02\x00\x02\x11\x00\x01", 10);
    break;
  case Rle::EightSkipping: // a delta of two pixels right, none up
    // The delta leaves the top row's first two pixels without any data.
    rows = QByteArray("\x04\x01\x00\x00\x00\x02\x02\x00\x02\x01\x00\x01", 12);
    break;
  }
  const bool four = compression == Rle::Four;
  QByteArray b("BM");
  // The palette's two entries of four bytes lie between the header and the pixels, which start at
  // byte 62.
  const quint32 pixelsAt = 14 + 40 + 2 * 4;
  put32(b, pixelsAt + quint32(rows.size()));
  put32(b, 0);
  put32(b, pixelsAt);
  put32(b, 40), put32(b, 4), put32(b, 2);
  put16(b, 1), put16(b, four ? 4 : 8);
  put32(b, four ? 2 : 1); // BI_RLE4, BI_RLE8
  put32(b, quint32(rows.size())), put32(b, 2835), put32(b, 2835), put32(b, 2), put32(b, 0);
  // The order sets the indices used in the rows: 0 is red, 1 is green.
  for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0)}) // stored blue, green, red, 0
    b.append(char(qBlue(colour)))
        .append(char(qGreen(colour)))
        .append(char(qRed(colour)))
        .append('\0');
  return b + rows;
}

} // namespace fixtures

namespace fixtures {

// Red grows from 0 to 255 across and green downwards. The product is 64-bit because x * 255
// overflows an int from about 8.4 million on; a side of 1 divides by 1 and gives 0.
QRgb gradientAt(int x, int y, int width, int height) {
  return qRgb(int(std::int64_t(x) * 255 / std::max(width - 1, 1)),
              int(std::int64_t(y) * 255 / std::max(height - 1, 1)), 0);
}

bool writeGradientPng(const QString &path, int width, int height) {
  FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to setjmp, which then returns non-zero, so a failure
  // while writing is cleaned up here too.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb c = gradientAt(x, y, width, height);
      row[3 * std::size_t(x)] = static_cast<unsigned char>(qRed(c));
      row[3 * std::size_t(x) + 1] = static_cast<unsigned char>(qGreen(c));
      row[3 * std::size_t(x) + 2] = static_cast<unsigned char>(qBlue(c));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}

bool writeGradientBmp(const QString &path, int width, int height) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
  const quint32 stride = (quint32(width) * 3 + 3) & ~3u;
  QByteArray h("BM");
  put32(h, 54 + stride * quint32(height));
  put32(h, 0);
  put32(h, 54);
  put32(h, 40), put32(h, quint32(width)), put32(h, quint32(height));
  put16(h, 1), put16(h, 24);
  put32(h, 0), put32(h, stride * quint32(height)), put32(h, 2835), put32(h, 2835);
  put32(h, 0), put32(h, 0);
  f.write(h);
  // Reused for each row; the padding at its end is never written to and stays zero.
  QByteArray row(qsizetype(stride), '\0');
  for (int i = 0; i < height; ++i) {
    const int y = height - 1 - i; // bottom-up
    for (int x = 0; x < width; ++x) {
      const QRgb c = gradientAt(x, y, width, height);
      row[3 * x] = char(qBlue(c));
      row[3 * x + 1] = char(qGreen(c));
      row[3 * x + 2] = char(qRed(c));
    }
    if (f.write(row) != row.size()) return false;
  }
  return true;
}

} // namespace fixtures
