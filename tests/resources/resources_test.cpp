// The pictures the program reads from its compiled-in resources, and the icon
// files installed for the desktop, have the sizes and pixel formats the
// program and the icon theme expect.

#include "Bundled.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>

namespace {

// Checks the pictures through three readers: Qt, the program's own bundledPicture, and libjpeg.
// Rows of expected values feed two parameterised suites: Picture checks a row's size and alpha
// through Qt alone, while Bundled decodes the same path twice and compares the pixels. A path
// starting with a colon names a compiled-in resource; fullPath looks for others in the source
// tree. The logo's header is also read by readHeader, where a libjpeg error jumps back by longjmp
// and comes out as a result with ok false.
struct PictureCase {
  const char *path; // a resource path or a file below the source tree's resources/
  int width;
  int height;
  bool alpha;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PictureCase's namespace;
// without it a failing row is named by its raw bytes.
void PrintTo(const PictureCase &c, std::ostream *os) {
  *os << c.path;
}

QString fullPath(const char *path) {
  const QString p = QString::fromUtf8(path);
  return p.startsWith(u':') ? p : QStringLiteral(TINTWELL_RESOURCES_DIR "/") + p;
}

class Picture : public testing::TestWithParam<PictureCase> {};

TEST_P(Picture, HasSizeAndFormat) {
  const PictureCase &c = GetParam();
  QImage image;
  ASSERT_TRUE(image.load(fullPath(c.path))) << "cannot read " << c.path;
  EXPECT_EQ(image.width(), c.width);
  EXPECT_EQ(image.height(), c.height);
  // Tests the pixel format, not the pixels: a fully opaque picture stored with an alpha channel
  // still counts as true.
  EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
}

// The program reads its compiled-in pictures with its own decoders: the same pixels as Qt's
// reader gives (premultiplied, as both are drawn), at their own size.
class Bundled : public testing::TestWithParam<PictureCase> {};

TEST_P(Bundled, DecodesAsQtReadsIt) {
  const QString path = QString::fromUtf8(GetParam().path);
  const QImage ours = tintwell::pictures::bundledPicture(path);
  QImage qts;
  ASSERT_TRUE(qts.load(path));
  // Premultiplying changes the stored channels: half-transparent red (255,0,0,128) becomes
  // (128,0,0,128), a difference of 127 if only one side had it.
  qts.convertTo(QImage::Format_ARGB32_Premultiplied);
  // Must stop here: a null picture from bundledPicture is 0 by 0, so the loops would compare
  // nothing and pass.
  ASSERT_EQ(ours.size(), qts.size());
  // JPEG decoders may round their colour conversion apart by one.
  const int tolerance = path.endsWith(QLatin1String(".jpg")) ? 1 : 0;
  // Largest difference in a single channel, checked once at the end, as the logo alone has 125,000
  // pixels.
  int worst = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    }
  EXPECT_LE(worst, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Compiled, Bundled,
                         testing::Values(PictureCase{":/tintwell/icon16.png", 16, 16, true},
                                         PictureCase{":/tintwell/icon32.png", 32, 32, true},
                                         PictureCase{":/tintwell/icon48.png", 48, 48, true},
                                         PictureCase{":/tintwell/icon64.png", 64, 64, true},
                                         PictureCase{":/tintwell/exit.png", 27, 27, false},
                                         PictureCase{":/tintwell/logo.jpg", 500, 250, false}));

TEST(Bundled, MissingOrForeignIsNull) {
  EXPECT_TRUE(tintwell::pictures::bundledPicture(QStringLiteral(":/tintwell/none.png")).isNull());
  // The SVG is present, as ScalableIcon loads it, so null here comes from its format, not from a
  // missing file.
  EXPECT_TRUE(
      tintwell::pictures::bundledPicture(QStringLiteral(":/tintwell/tintwell.svg")).isNull());
}

// The argument is turned into text as written, so pass a plain number: HICOLOR(16) gives a folder
// named 16x16.
#define HICOLOR(n) "icons/hicolor/" #n "x" #n "/apps/io.github.tintwell.Tintwell.png"

INSTANTIATE_TEST_SUITE_P(
    Compiled, Picture,
    testing::Values(PictureCase{":/tintwell/icon32.png", 32, 32, true},
                    // Drawn on the button face: 24-bit colour, nothing to blend.
                    PictureCase{":/tintwell/exit.png", 27, 27, false}));

INSTANTIATE_TEST_SUITE_P(IconTheme, Picture,
                         testing::Values(PictureCase{HICOLOR(16), 16, 16, true},
                                         PictureCase{HICOLOR(32), 32, 32, true},
                                         PictureCase{HICOLOR(48), 48, 48, true},
                                         PictureCase{HICOLOR(64), 64, 64, true},
                                         PictureCase{HICOLOR(128), 128, 128, true},
                                         PictureCase{HICOLOR(256), 256, 256, true}));

TEST(ScalableIcon, IsASquareDrawing) {
  QSvgRenderer svg(QStringLiteral(":/tintwell/tintwell.svg"));
  // An unloaded drawing has an empty view box, whose equal sides would pass the next check.
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.viewBox().width(), svg.viewBox().height());
}

// --- the logo, read the way the version box reads it: with libjpeg ----------------

struct JpegError {
  // Must stay the first member: onJpegError casts the pointer to it back to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return, and its default ends the process, which would take
// the other tests with it.
void onJpegError(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<JpegError *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

struct JpegHeader {
  bool ok = false;
  std::string error;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int components = 0;
  bool progressive = true;
};

JpegHeader readHeader(const QByteArray &data) {
  JpegHeader h;
  // Zeroed so that destroying it is harmless even if creation fails early.
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onJpegError;
  // Set before the first libjpeg call that can fail. Declare no objects with destructors below it,
  // as longjmp would not run them.
  if (setjmp(err.jump)) {
    h.error = err.message;
    jpeg_destroy_decompress(&cinfo);
    return h;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
               static_cast<unsigned long>(data.size()));
  // TRUE makes a stream holding only tables an error, so returning at all means an image header
  // was found.
  jpeg_read_header(&cinfo, TRUE);
  h.ok = true;
  h.width = cinfo.image_width;
  h.height = cinfo.image_height;
  h.components = cinfo.num_components;
  h.progressive = cinfo.progressive_mode;
  jpeg_destroy_decompress(&cinfo);
  return h;
}

TEST(Logo, IsABaselineColourJpegOf500By250) {
  QFile file(QStringLiteral(":/tintwell/logo.jpg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const JpegHeader h = readHeader(file.readAll());
  ASSERT_TRUE(h.ok) << h.error;
  EXPECT_EQ(h.width, 500u);
  EXPECT_EQ(h.height, 250u);
  // Rules out greyscale, with one component, and CMYK, with four.
  EXPECT_EQ(h.components, 3);
  EXPECT_FALSE(h.progressive);
}

} // namespace
