/*
 * Checks decodeJpeg and exifOrientation against JPEGs that are encoded in memory for each test. A
 * recipe or a patched byte array goes in, and the tests look at the error text, the natural size
 * and a few pixels well inside areas of known colour, with a tolerance because the coding is
 * lossy. Damaged input is made by cutting valid files short or rewriting their frame header, so
 * the rest of the file stays well formed and the intended check is the one that answers.
 */
#include "Fixtures.h"
#include "Jpeg.h"

#include <gtest/gtest.h>

using namespace tintwell::pictures;
using fixtures::JpegColour;
using fixtures::JpegRecipe;

namespace {

// --- colour spaces and coding ---------------------------------------------------------------

struct ColourCase {
  const char *name;
  JpegColour colour;
  bool progressive;
  // The source has colours but the file stores only brightness, so the expected colours are turned
  // to grey before comparing.
  bool grayResult;
};

class JpegColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(JpegColours, DecodeToOpaqueRgb32WithTheStoredColours) {
  const ColourCase c = GetParam();
  JpegRecipe recipe;
  recipe.image = fixtures::quadrants(64, 48);
  recipe.colour = c.colour;
  recipe.progressive = c.progressive;
  const JpegResult r = decodeJpeg(fixtures::encodeJpeg(recipe));
  ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  ASSERT_EQ(r.image.size(), QSize(64, 48));
  EXPECT_EQ(r.natural, QSize(64, 48));
  EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
  // One point in each quadrant, in the index order of quadrantColour. They sit at least 16 pixels
  // from the inner borders, where subsampled chroma and ringing would mix neighbouring colours.
  const QPoint probes[4] = {{8, 8}, {56, 8}, {8, 40}, {56, 40}};
  for (int i = 0; i < 4; ++i) {
    const QRgb got = r.image.pixel(probes[i]);
    EXPECT_EQ(qAlpha(got), 255);
    QRgb want = fixtures::quadrantColour(i);
    // qGray weighs red, green and blue 11:16:5, and the same value is expected in all three
    // channels.
    if (c.grayResult) want = qRgb(qGray(want), qGray(want), qGray(want));
    EXPECT_TRUE(fixtures::near(got, want, 12))
        << "quadrant " << i << ": got " << qRed(got) << "," << qGreen(got) << "," << qBlue(got);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, JpegColours,
    ::testing::Values(ColourCase{"YCbCr", JpegColour::YCbCr, false, false},
                      ColourCase{"Progressive", JpegColour::YCbCr, true, false},
                      ColourCase{"Rgb", JpegColour::Rgb, false, false},
                      ColourCase{"Gray", JpegColour::Gray, false, true},
                      ColourCase{"AdobeCmyk", JpegColour::AdobeCmyk, false, false},
                      ColourCase{"AdobeYcck", JpegColour::AdobeYcck, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- EXIF orientation ------------------------------------------------------------------------

// Where the upright picture's pixel (x, y) is stored, for each orientation (EXIF's definition).
QPoint storedAt(int orientation, int x, int y, int storedW, int storedH) {
  // storedW and storedH are the sides as stored, already exchanged for orientations 5 to 8. With
  // orientation 6 and a stored size of 32 by 48, upright (0, 0) lies at (0, 47), the bottom left,
  // and upright (47, 0) at (0, 0).
  switch (orientation) {
  case 2: return {storedW - 1 - x, y};
  case 3: return {storedW - 1 - x, storedH - 1 - y};
  case 4: return {x, storedH - 1 - y};
  case 5: return {y, x};
  case 6: return {y, storedH - 1 - x};
  case 7: return {storedW - 1 - y, storedH - 1 - x};
  case 8: return {storedW - 1 - y, x};
  default: return {x, y};
  }
}

class JpegOrientation : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(JpegOrientation, ComesOutUpright) {
  const auto [orientation, little] = GetParam();
  const QImage upright = fixtures::quadrants(48, 32);
  // Orientations 5 to 8 exchange rows and columns, so the stored picture is 32 by 48 for an
  // upright one of 48 by 32.
  const bool swapped = orientation >= 5;
  QImage stored(swapped ? 32 : 48, swapped ? 48 : 32, QImage::Format_RGB32);
  // A new QImage holds undefined pixels. Walking all upright pixels fills each stored one exactly
  // once, because the mapping is one to one.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      stored.setPixel(storedAt(orientation, x, y, stored.width(), stored.height()),
                      upright.pixel(x, y));
  JpegRecipe recipe;
  recipe.image = stored;
  recipe.orientation = orientation;
  recipe.littleEndianExif = little;
  const QByteArray bytes = fixtures::encodeJpeg(recipe);

  const JpegResult r = decodeJpeg(bytes);
  ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_EQ(r.natural, QSize(48, 32));
  ASSERT_EQ(r.image.size(), QSize(48, 32));
  const QPoint probes[4] = {{6, 6}, {42, 6}, {6, 26}, {42, 26}};
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(fixtures::near(r.image.pixel(probes[i]), fixtures::quadrantColour(i), 16))
        << "quadrant " << i;

  // Turned off, the stored layout comes back unchanged.
  JpegOptions raw;
  // The natural size tells the two layouts apart only for orientations 5 to 8; for 1 to 4 both are
  // 48 by 32.
  raw.applyExifOrientation = false;
  EXPECT_EQ(decodeJpeg(bytes, raw).natural, stored.size());
}

// Range leaves out its upper end, so this runs orientations 1 to 8, each in both byte orders: 16
// cases.
INSTANTIATE_TEST_SUITE_P(AllEight, JpegOrientation,
                         ::testing::Combine(::testing::Range(1, 9), ::testing::Bool()));

struct ExifCase {
  const char *name;
  QByteArray block;
  int orientation;
};

// Overwrites bytes in a copy without changing its length, so the offsets of all later fields still
// hold. The patch must lie inside the block.
QByteArray patched(QByteArray b, int at, const QByteArray &bytes) {
  b.replace(at, bytes.size(), bytes);
  return b;
}

class ExifReader : public ::testing::TestWithParam<ExifCase> {};

TEST_P(ExifReader, ReadsOrFallsBackToUpright) {
  const ExifCase c = GetParam();
  // Orientation 1, upright, is the answer whenever the block cannot be read, so a bad block never
  // fails the picture itself.
  EXPECT_EQ(exifOrientation(reinterpret_cast<const unsigned char *>(c.block.constData()),
                            std::size_t(c.block.size())),
            c.orientation);
}

// Offsets in the block: 6 TIFF header, 10 IFD offset, 14 entry count, 28 orientation entry,
// 36 orientation value.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ExifReader,
    ::testing::Values(
        ExifCase{"BigEndian", fixtures::exifBlock(6, false), 6},
        ExifCase{"LittleEndian", fixtures::exifBlock(8, true), 8},
        ExifCase{"Empty", QByteArray(), 1},
        ExifCase{"NotExif", patched(fixtures::exifBlock(6, false), 0, "Exix"), 1},
        ExifCase{"BadByteOrder", patched(fixtures::exifBlock(6, false), 6, "XX"), 1},
        ExifCase{"BadMagic", patched(fixtures::exifBlock(6, false), 8, QByteArray("\0\x2b", 2)), 1},
        ExifCase{"IfdPastTheEnd",
                 patched(fixtures::exifBlock(6, false), 10, QByteArray("\xff\xff\xff\xf0", 4)), 1},
        ExifCase{"IfdInsideHeader",
                 patched(fixtures::exifBlock(6, false), 10, QByteArray("\0\0\0\x02", 4)), 1},
        ExifCase{"HugeEntryCount",
                 patched(fixtures::exifBlock(6, false), 14, QByteArray("\xff\xff", 2)), 6},
        ExifCase{"CountPastTheEnd",
                 patched(fixtures::exifBlock(6, false).left(30), 14, QByteArray("\xff\xff", 2)), 1},
        ExifCase{"WrongType", patched(fixtures::exifBlock(6, false), 30, QByteArray("\0\x04", 2)),
                 1},
        ExifCase{"ValueOutOfRange", fixtures::exifBlock(9, false), 1},
        ExifCase{"ValueZero", fixtures::exifBlock(0, false), 1},
        ExifCase{"Truncated", fixtures::exifBlock(6, false).left(20), 1}),
    [](const auto &info) { return std::string(info.param.name); });

// --- scaled decoding ---------------------------------------------------------------------------

TEST(JpegScaled, DecodesToExactlyTheTargetSize) {
  JpegRecipe recipe;
  recipe.image = fixtures::quadrants(801, 533);
  const QByteArray bytes = fixtures::encodeJpeg(recipe);
  // The first target is what the preview box makes of 801 by 533. The second lies just beside
  // libjpeg's own eighth scaling, which rounds up to 101 by 67, so a decoder relying on that alone
  // would be a column too wide. The third asks for no scaling, and the last is far below an
  // eighth.
  for (const QSize target : {QSize(150, 99), QSize(100, 67), QSize(801, 533), QSize(3, 2)}) {
    JpegOptions opts;
    opts.targetSize = target;
    const JpegResult r = decodeJpeg(bytes, opts);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.natural, QSize(801, 533));
    ASSERT_EQ(r.image.size(), target);
    // The outermost pixels are probed because a shifted or unfilled edge would show there first.
    EXPECT_TRUE(fixtures::near(r.image.pixel(0, 0), fixtures::quadrantColour(0), 16));
    EXPECT_TRUE(fixtures::near(r.image.pixel(target.width() - 1, target.height() - 1),
                               fixtures::quadrantColour(3), 16));
  }
}

TEST(JpegScaled, TargetFollowsTheOrientedNaturalSize) {
  JpegRecipe recipe;
  recipe.image = fixtures::quadrants(400, 200); // stored wide, shown tall
  recipe.orientation = 6;
  JpegOptions opts;
  QSize seen;
  // The callback gets the size after orientation: 400 by 200 stored becomes 200 by 400. If it were
  // never called, seen would stay an invalid size and fail the comparison below.
  opts.targetFor = [&seen](QSize natural) {
    seen = natural;
    return natural / 4;
  };
  const JpegResult r = decodeJpeg(fixtures::encodeJpeg(recipe), opts);
  ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_EQ(seen, QSize(200, 400));
  EXPECT_EQ(r.image.size(), QSize(50, 100));
}

// --- damaged and hostile data ----------------------------------------------------------------

QByteArray smallJpeg(bool progressive = false) {
  JpegRecipe recipe;
  // Large enough to have coded data worth cutting, small enough to be cheap: 6144 pixels, the
  // number the pixel cap cases are built around.
  recipe.image = fixtures::quadrants(96, 64);
  recipe.progressive = progressive;
  return fixtures::encodeJpeg(recipe);
}

// Sets the frame size in the first SOF marker.
QByteArray withFrameSize(QByteArray b, int w, int h) {
  // Looks for FF C0 (baseline) or FF C2 (progressive), starting after the two-byte start marker.
  // The bound keeps i + 8, the last byte written, inside the array.
  for (int i = 2; i + 9 < b.size(); ++i) {
    const auto m = static_cast<unsigned char>(b[i + 1]);
    if (static_cast<unsigned char>(b[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      // After the marker come two length bytes and one precision byte, then height before width,
      // high byte first. A height of 8000 is stored as 1F 40; neither side may exceed 65535.
      b[i + 5] = char(h >> 8);
      b[i + 6] = char(h & 0xFF);
      b[i + 7] = char(w >> 8);
      b[i + 8] = char(w & 0xFF);
      return b;
    }
  }
  ADD_FAILURE() << "no SOF marker";
  return b;
}

struct BadCase {
  const char *name;
  QByteArray bytes;
  JpegOptions opts;
  const char *errorPart; // expected in the message
};

// This and the two helpers below change one limit and leave the others at their defaults, so a
// refusal can be traced to that limit.
JpegOptions withCap(std::int64_t maxPixels) {
  JpegOptions o;
  o.maxPixels = maxPixels;
  return o;
}
JpegOptions withScans(int maxScans) {
  JpegOptions o;
  o.maxScans = maxScans;
  return o;
}
JpegOptions withMemory(long bytes) {
  JpegOptions o;
  o.maxMemory = bytes;
  return o;
}

class JpegRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(JpegRefuses, WithOneClearSentence) {
  const BadCase &c = GetParam();
  const JpegResult r = decodeJpeg(c.bytes, c.opts);
  EXPECT_TRUE(r.image.isNull());
  EXPECT_TRUE(r.error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
      << r.error.toStdString();
  EXPECT_TRUE(r.error.endsWith(u'.')) << r.error.toStdString();
}

// The enormous frame has 3.6 thousand million pixels, more than 32 bits of signed integer hold, so
// the decoder's count must be wider. The scan limit needs a progressive file with more than three
// scans. The NotJpeg bytes are given with their length, 8 of PNG signature and 10 of filler.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegRefuses,
    ::testing::Values(
        BadCase{"Empty", QByteArray(), {}, "empty"},
        BadCase{"NotJpeg", QByteArray("\x89PNG\r\n\x1a\n0000000000", 18), {}, "not a jpeg"},
        BadCase{"HeaderOnly", smallJpeg().left(120), {}, "cannot be decoded"},
        BadCase{"EnormousFrame", withFrameSize(smallJpeg(), 60000, 60000), {}, "too large"},
        BadCase{"OverPixelCap", smallJpeg(), withCap(96 * 64 - 1), "too large"},
        BadCase{"TooManyScans", smallJpeg(true), withScans(3), "scans"},
        BadCase{"OverMemoryLimit", withFrameSize(smallJpeg(true), 8000, 8000), withMemory(4 << 20),
                "cannot be decoded"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JpegDamaged, TruncatedScanDataShowsWhatDecoded) {
  for (bool progressive : {false, true}) {
    // Cut early in the first scan's entropy-coded data.
    const QByteArray whole = smallJpeg(progressive);
    const qsizetype scan = whole.indexOf("\xff\xda");
    ASSERT_GT(scan, 0);
    // For three interleaved components the scan header takes 14 of these 40 bytes, so some 26
    // bytes of coded data are left.
    const JpegResult r = decodeJpeg(whole.left(scan + 40));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(96, 64));
    // Close to the top-left corner, so it belongs to the first blocks, which the remaining bytes
    // still cover.
    EXPECT_TRUE(fixtures::near(r.image.pixel(5, 5), fixtures::quadrantColour(0), 16));
  }
}

TEST(JpegDamaged, PixelCapRefusesOnePixelMoreThanItAllows) {
  // A valid 96 by 64 file: decoded at a cap of exactly its pixel count, refused one below it.
  const QByteArray bytes = smallJpeg();
  EXPECT_TRUE(decodeJpeg(bytes, withCap(96 * 64)).error.isEmpty());
  const JpegResult over = decodeJpeg(bytes, withCap(96 * 64 - 1));
  EXPECT_TRUE(over.image.isNull());
  EXPECT_TRUE(over.error.startsWith(QStringLiteral("The picture is too large (96 by 64 pixels;")))
      << over.error.toStdString();
}

TEST(JpegDamaged, ProgressiveNeedingMoreThanTheBudgetIsRefusedWithTheReason) {
  // A few hundred bytes announcing 8000 by 6000 progressive pixels: libjpeg would keep the
  // coefficients of the whole picture (about 140 MB); the budget caps it, not a pixel count.
  const JpegResult r = decodeJpeg(withFrameSize(smallJpeg(true), 8000, 6000));
  // No limits were passed, so it is the default memory budget that answers. 48 million pixels with
  // chroma halved both ways give 72 million coefficients of two bytes, about 144 million bytes.
  EXPECT_TRUE(r.image.isNull());
  EXPECT_TRUE(r.error.contains(QLatin1String("more working memory than a picture may use")))
      << r.error.toStdString();
}

} // namespace
