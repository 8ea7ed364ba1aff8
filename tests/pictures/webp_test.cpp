// WebP through libwebp's scaled decode, as the picture helper runs it (decodePictureData): the
// natural size, the kind, the shown pixels against Qt's own reader (the whole picture decoded,
// then scaled smoothly), the first frame of an animation where the canvas puts it, and the
// messages of what is refused. Then the reading: from a file as from memory, in blocks of any
// size, a file of any size, an animation read no further than its first frame, and a stop
// request between two blocks.
#include "Decode.h"
#include "Fit.h"
#include "Fixtures.h"
#include "Webp.h"
#include "WebpFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tintwell::pictures;
using fixtures::WebpCoding;

namespace {

// Red, green / blue, yellow quadrants with a soft diagonal, so that scaling has edges and ramps
// to get right.
QImage scene(int w, int h) {
  QImage image = fixtures::quadrants(w, h).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::abs(x * h - y * w) < w * 8) image.setPixel(x, y, qRgb(x * 255 / w, 128, 255));
  return image;
}

// The scene with transparency: the left third transparent (its colour kept: magenta, which must
// not bleed into the shown picture), the middle third half transparent.
QImage sceneWithAlpha(int w, int h) {
  QImage image = scene(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = image.pixel(x, y);
      if (x < w / 3)
        image.setPixel(x, y, qRgba(255, 0, 255, 0));
      else if (x < 2 * w / 3)
        image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), 128));
    }
  return image;
}

QImage solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// A lossy picture whose data ends after `fraction` of it, or after `bytes` bytes.
QByteArray cutLossy(double fraction, qsizetype bytes = 0) {
  const QByteArray whole = fixtures::encodeWebp(scene(300, 200), WebpCoding::Lossy);
  return whole.left(bytes ? bytes : qsizetype(double(whole.size()) * fraction));
}

// A lossless picture with a run of its coded data overwritten.
QByteArray garbledLossless() {
  QByteArray bytes = fixtures::encodeWebp(scene(300, 200), WebpCoding::Lossless);
  for (qsizetype i = 40; i < 80 && i < bytes.size(); ++i)
    bytes[i] = char(0xFF);
  return bytes;
}

// A lossy picture whose frame header's start code is wrong.
QByteArray badStartCode() {
  QByteArray bytes = fixtures::encodeWebp(scene(300, 200), WebpCoding::Lossy);
  bytes[23] = 0; // RIFF header (12), chunk header (8), frame tag (3), then 9D 01 2A
  return bytes;
}

void putLe(QByteArray &b, quint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.append(char((v >> (8 * i)) & 0xFF));
}

// A simple-format lossy picture of 300 by 200 pixels rewritten in the extended format, with an
// ICC profile of `profileBytes` (zeros) before the image.
QByteArray withProfile(qsizetype profileBytes) {
  const QByteArray simple = fixtures::encodeWebp(scene(300, 200), WebpCoding::Lossy);
  QByteArray chunks("VP8X");
  putLe(chunks, 10, 4);
  putLe(chunks, 0x20, 4); // flags: an ICC profile
  putLe(chunks, 300 - 1, 3);
  putLe(chunks, 200 - 1, 3);
  chunks += "ICCP";
  putLe(chunks, quint32(profileBytes), 4);
  chunks += QByteArray(profileBytes + (profileBytes & 1), '\0');
  chunks += simple.mid(12); // the VP8 chunk
  QByteArray file("RIFF");
  putLe(file, quint32(chunks.size() + 4), 4);
  return file + "WEBP" + chunks;
}

QByteArray redFrameAtAnOffset(WebpCoding coding) {
  return fixtures::encodeAnimatedWebp(QSize(200, 100),
                                      {{solid(100, 50, qRgb(255, 0, 0)), QPoint(100, 50)},
                                       {solid(200, 100, qRgb(0, 255, 0)), QPoint(0, 0)}},
                                      coding);
}

// Qt's reader decodes the whole picture with libwebp and then scales it smoothly. libwebp's own
// scaling averages the same boxes: a lossless picture's in ARGB, within 1 of Qt's; a lossy
// picture's in its own colour planes (luma and the quarter-size chroma, before they become RGB),
// so that where saturated colours meet (a corner of the quadrants) a pixel differs by up to 70,
// while the picture as a whole stays within 1 to 2 on average.
struct Likeness {
  double mean;
  int largest;
};
constexpr Likeness kLossless = {0.5, 2};
constexpr Likeness kLossy = {3.0, 80};

struct Probe {
  QPoint at; // in the shown picture
  QRgb colour;
};

struct WebpCase {
  const char *name;
  QByteArray (*file)();
  QSize natural;                    // empty: refused
  const char *message = nullptr;    // a part of the refusal's message
  const Likeness *likeQt = nullptr; // how near the shown pixels are to Qt's
  std::vector<Probe> probes = {};   // shown pixels (premultiplied), within kProbeTolerance
  std::size_t memory = std::size_t(kJpegCoefficientBudget); // for whole-picture buffers
};

void PrintTo(const WebpCase &c, std::ostream *os) {
  *os << c.name;
}

constexpr int kProbeTolerance = 10;

const QRgb kTransparent = 0;
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kRed = fixtures::quadrantColour(0);
const QRgb kYellow = fixtures::quadrantColour(3);

QByteArray lossy() {
  return fixtures::encodeWebp(scene(300, 200), WebpCoding::Lossy);
}
QByteArray lossyUneven() {
  return fixtures::encodeWebp(scene(997, 451), WebpCoding::Lossy);
}
QByteArray lossyWithAlpha() {
  return fixtures::encodeWebp(sceneWithAlpha(300, 200), WebpCoding::Lossy);
}
QByteArray lossless() {
  return fixtures::encodeWebp(scene(640, 480), WebpCoding::Lossless);
}
QByteArray losslessWithAlpha() {
  return fixtures::encodeWebp(sceneWithAlpha(301, 199), WebpCoding::Lossless);
}
QByteArray tall() {
  return fixtures::encodeWebp(scene(40, 2000), WebpCoding::Lossy);
}
QByteArray animatedLossy() {
  return redFrameAtAnOffset(WebpCoding::Lossy);
}
QByteArray animatedLossless() {
  return redFrameAtAnOffset(WebpCoding::Lossless);
}
QByteArray cutShort() {
  return cutLossy(0.6);
}
QByteArray cutShortBeforeAnyRow() {
  return cutLossy(0.02);
}
QByteArray cutShortInTheHeader() {
  return cutLossy(0, 24);
}
QByteArray largeProfileBeforeTheImage() {
  return withProfile(3 << 20);
}
QByteArray profileOverrunningTheFile() {
  QByteArray bytes = withProfile(100);
  bytes[37] = char(0x7F); // the profile's size, now over 2 GB
  return bytes;
}
QByteArray animationCutShort() {
  return redFrameAtAnOffset(WebpCoding::Lossless).left(70);
}
QByteArray canvasOverThePixelCap() {
  return fixtures::encodeAnimatedWebp(
      QSize(40000, 30000), {{solid(10, 10, qRgb(255, 0, 0)), QPoint(0, 0)}}, WebpCoding::Lossy);
}
QByteArray announcingMore() {
  return fixtures::webpAnnouncing(16000, 16000);
}
QByteArray largeLossless() {
  return fixtures::encodeWebp(scene(2000, 1000), WebpCoding::Lossless);
}
QByteArray largeLossyWithAlpha() {
  return fixtures::encodeWebp(sceneWithAlpha(2000, 1500), WebpCoding::Lossy);
}
QByteArray largeLossy() {
  return fixtures::encodeWebp(scene(2000, 1500), WebpCoding::Lossy);
}

// Pixels that no coding can shrink (a fixed seed): a lossless picture of them holds about 4 bytes
// a pixel.
QImage noise(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  QRandomGenerator random(23);
  for (int y = 0; y < h; ++y)
    random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), w);
  return image;
}

// An animation whose first frame alone is larger than the little memory below.
QByteArray animationWithALargeFirstFrame() {
  return fixtures::encodeAnimatedWebp(
      QSize(1200, 1000),
      {{noise(1200, 1000), QPoint(0, 0)}, {solid(10, 10, qRgb(255, 0, 0)), QPoint(0, 0)}},
      WebpCoding::Lossless);
}

constexpr std::size_t kLittleMemory = 4u << 20;

const WebpCase kCases[] = {
    {"Lossy", lossy, QSize(300, 200), nullptr, &kLossy, {{{20, 20}, kRed}, {{130, 80}, kYellow}}},
    {"LossyUnevenRatio", lossyUneven, QSize(997, 451), nullptr, &kLossy},
    {"LossyWithAlpha",
     lossyWithAlpha,
     QSize(300, 200),
     nullptr,
     &kLossy,
     {{{20, 20}, kTransparent}, {{130, 80}, kYellow}}},
    {"Lossless", lossless, QSize(640, 480), nullptr, &kLossless, {{{20, 20}, kRed}}},
    {"LosslessWithAlpha",
     losslessWithAlpha,
     QSize(301, 199),
     nullptr,
     &kLossless,
     {{{20, 20}, kTransparent}, {{60, 10}, qRgba(110, 15, 15, 128)}}},
    {"Tall", tall, QSize(40, 2000), nullptr, &kLossy},
    {"AnimatedLossyFirstFrameAtAnOffset",
     animatedLossy,
     QSize(200, 100),
     nullptr,
     nullptr,
     {{{10, 10}, kTransparent},
      {{74, 36}, kTransparent},
      {{76, 38}, qRgb(255, 0, 0)},
      {{140, 70}, qRgb(255, 0, 0)}}},
    {"AnimatedLosslessFirstFrameAtAnOffset",
     animatedLossless,
     QSize(200, 100),
     nullptr,
     nullptr,
     {{{10, 70}, kTransparent}, {{140, 10}, kTransparent}, {{140, 70}, qRgb(255, 0, 0)}}},
    {"LargeProfileBeforeTheImage",
     largeProfileBeforeTheImage,
     QSize(300, 200),
     nullptr,
     &kLossy,
     {{{20, 20}, kRed}}},
    {"CutShortShowsItsRows",
     cutShort,
     QSize(300, 200),
     nullptr,
     nullptr,
     {{{20, 5}, kRed}, {{130, 95}, kGrey}}},
    {"CutShortBeforeAnyRow", cutShortBeforeAnyRow, QSize(), "cut short"},
    {"CutShortInTheHeader", cutShortInTheHeader, QSize(), "cut short"},
    {"AnimationCutShortInItsFirstFrame", animationCutShort, QSize(), "cut short"},
    {"BadStartCode", badStartCode, QSize(), "The WebP picture is damaged: its header is invalid."},
    {"ProfileOverrunningTheFile", profileOverrunningTheFile, QSize(),
     "The WebP picture is damaged: its header is invalid."},
    {"GarbledData", garbledLossless, QSize(),
     "The WebP picture is damaged: its data cannot be decoded."},
    {"CanvasOverThePixelCap", canvasOverThePixelCap, QSize(),
     "too large (40000 by 30000 pixels; pictures of up to 1000 million pixels"},
    {"HeaderAnnouncingMoreThanItHolds", announcingMore, QSize(), "The WebP picture is damaged"},
    {"LosslessOverTheMemoryLimit",
     largeLossless,
     QSize(),
     "at 2000 by 1000 pixels, its lossless data needs 8 MB of working memory, more than a "
     "picture may use (4 MB)",
     nullptr,
     {},
     kLittleMemory},
    {"AlphaOverTheMemoryLimit",
     largeLossyWithAlpha,
     QSize(),
     "at 2000 by 1500 pixels, its transparency needs 15 MB",
     nullptr,
     {},
     kLittleMemory},
    {"LossyUnderTheSameLimit",
     largeLossy,
     QSize(2000, 1500),
     nullptr,
     nullptr,
     {{{20, 20}, kRed}},
     kLittleMemory},
    {"AnimationWhoseFirstFrameEndsBeyondTheMemoryLimit",
     animationWithALargeFirstFrame,
     QSize(),
     "its first frame ends 5 MB into the file, and the file up to there is held while its "
     "frames are read, more than a picture may use (4 MB)",
     nullptr,
     {},
     kLittleMemory},
};

class WebpLoad : public ::testing::TestWithParam<WebpCase> {};

// Qt's reader on the whole picture, scaled smoothly to the shown size, premultiplied.
QImage qtShown(const QByteArray &bytes, QSize shown) {
  QImage full = QImage::fromData(bytes, "WEBP");
  return full.convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The largest difference of two pictures' channels, where it is, and the mean of each pixel's
// largest difference.
int largestDifference(const QImage &a, const QImage &b, QPoint *where, double *mean) {
  int largest = 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      sum += d;
      if (d > largest) {
        largest = d;
        *where = QPoint(x, y);
      }
    }
  *mean = sum / (double(a.width()) * a.height());
  return largest;
}

TEST_P(WebpLoad, GivesSizeKindAndPixelsOrItsReason) {
  const WebpCase &c = GetParam();
  const QByteArray bytes = c.file();
  ASSERT_FALSE(bytes.isEmpty());
  const LoadResult r = decodePictureData(bytes, 1.0, {}, c.memory);
  if (c.natural.isEmpty()) {
    ASSERT_FALSE(r.picture.has_value());
    EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
    return;
  }
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  const LoadedPicture &p = *r.picture;
  EXPECT_EQ(p.natural, c.natural);
  EXPECT_EQ(p.kind, PictureKind::Other);
  const FitSize fit = fitToBox(c.natural.width(), c.natural.height());
  ASSERT_EQ(p.fitted, QSize(fit.width, fit.height));
  ASSERT_EQ(p.image.size(), p.fitted);
  EXPECT_EQ(p.image.format(), QImage::Format_ARGB32_Premultiplied);
  for (const Probe &probe : c.probes) {
    const QRgb got = p.image.pixel(probe.at);
    EXPECT_TRUE(fixtures::near(got, probe.colour, kProbeTolerance))
        << "at " << probe.at.x() << "," << probe.at.y() << std::hex << ": " << got << " instead of "
        << probe.colour;
  }
  if (c.likeQt) {
    QPoint where;
    double mean = 0;
    const int d = largestDifference(p.image, qtShown(bytes, p.fitted), &where, &mean);
    EXPECT_LE(d, c.likeQt->largest) << "at " << where.x() << "," << where.y();
    EXPECT_LE(mean, c.likeQt->mean);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WebpLoad, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WebpLoad, HonoursTheDevicePixelRatio) {
  const QByteArray bytes = fixtures::encodeWebp(scene(1000, 500), WebpCoding::Lossy);
  const LoadResult r = decodePictureData(bytes, 2.0);
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  EXPECT_EQ(r.picture->fitted, QSize(150, 75));
  EXPECT_EQ(r.picture->image.size(), QSize(300, 150));
  EXPECT_EQ(r.picture->image.devicePixelRatio(), 2.0);
}

TEST(WebpLoad, AStopRequestedOnceTheHeaderIsReadEndsTheDecode) {
  for (const QByteArray &bytes : {fixtures::encodeWebp(scene(300, 200), WebpCoding::Lossless),
                                  redFrameAtAnOffset(WebpCoding::Lossy)}) {
    std::stop_source stop;
    const auto stopWhenSized = [&stop](QSize natural) {
      stop.request_stop();
      return natural / 2;
    };
    MemorySource source(bytes);
    const StreamResult r = decodeWebp(source, stopWhenSized, stop.get_token());
    EXPECT_TRUE(r.image.isNull());
    EXPECT_EQ(r.error, QLatin1String(kCancelledError));
  }
}

// --- reading ------------------------------------------------------------------------------------

// A file's content as an open file, through the file path (decodePictureFile).
class OnDisk {
public:
  explicit OnDisk(const QByteArray &bytes) {
    const QString path = dir_.filePath(QStringLiteral("picture.webp"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) {
      f.close();
      fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    }
  }
  ~OnDisk() {
    if (fd_ >= 0) ::close(fd_);
  }
  OnDisk(const OnDisk &) = delete;
  OnDisk &operator=(const OnDisk &) = delete;
  int fd() const { return fd_; }

private:
  QTemporaryDir dir_;
  int fd_ = -1;
};

// Memory that notes how far it was read, and asks for a stop once a read reaches `stopAt`.
class WatchedSource final : public ByteSource {
public:
  explicit WatchedSource(const QByteArray &bytes, std::int64_t stopAt = -1)
      : memory_(bytes), stopAt_(stopAt) {}
  std::int64_t size() const override { return memory_.size(); }
  std::int64_t readAt(std::int64_t offset, void *into, std::int64_t n) override {
    const std::int64_t got = memory_.readAt(offset, into, n);
    furthest = std::max(furthest, offset + got);
    if (stopAt_ >= 0 && furthest >= stopAt_) stop.request_stop();
    return got;
  }
  std::int64_t furthest = 0;
  std::stop_source stop;

private:
  MemorySource memory_;
  std::int64_t stopAt_;
};

void expectSameOutcome(const LoadResult &a, const LoadResult &b) {
  ASSERT_EQ(a.picture.has_value(), b.picture.has_value()) << a.error.toStdString();
  EXPECT_EQ(a.error, b.error);
  if (!a.picture) return;
  EXPECT_EQ(a.picture->natural, b.picture->natural);
  EXPECT_EQ(a.picture->image, b.picture->image);
}

// Every case of the table gives the same picture, or the same message, from a file.
TEST_P(WebpLoad, GivesTheSameFromAFile) {
  const WebpCase &c = GetParam();
  const QByteArray bytes = c.file();
  const OnDisk file(bytes);
  ASSERT_GE(file.fd(), 0);
  expectSameOutcome(decodePictureFile(file.fd(), bytes.size(), 1.0, {}, c.memory),
                    decodePictureData(bytes, 1.0, {}, c.memory));
}

struct BlockCase {
  const char *name;
  QByteArray (*file)();
};

void PrintTo(const BlockCase &c, std::ostream *os) {
  *os << c.name;
}

const BlockCase kBlockCases[] = {
    {"Lossy", lossy},
    {"LossyWithAlpha", lossyWithAlpha},
    {"LosslessWithAlpha", losslessWithAlpha},
    {"AnimatedLossless", animatedLossless},
    {"CutShort", cutShort},
    {"CutShortInTheHeader", cutShortInTheHeader},
};

class WebpBlocks : public ::testing::TestWithParam<BlockCase> {};

// Headers and data that straddle blocks decode as when they come at once.
TEST_P(WebpBlocks, AnyBlockSizeGivesTheSamePicture) {
  const QByteArray bytes = GetParam().file();
  const auto half = [](QSize natural) { return (natural / 2).expandedTo(QSize(1, 1)); };
  MemorySource whole(bytes);
  const StreamResult expected =
      decodeWebp(whole, half, {}, kJpegCoefficientBudget, std::size_t(bytes.size()));
  for (const std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
    MemorySource source(bytes);
    const StreamResult r = decodeWebp(source, half, {}, kJpegCoefficientBudget, block);
    EXPECT_EQ(r.error, expected.error) << block;
    EXPECT_EQ(r.image, expected.image) << block;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WebpBlocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Over the size up to which formats are read whole: made of noise, lossless, about 34 MB.
const QByteArray &overTheWholeReadSize() {
  static const QByteArray bytes =
      fixtures::encodeWebp(noise(2900, 2900), WebpCoding::Lossless, 0, 0);
  return bytes;
}

TEST(WebpReading, AFileOfAnySizeLoadsFromDiskAsFromMemory) {
  const QByteArray &bytes = overTheWholeReadSize();
  ASSERT_GT(bytes.size(), kMaxWholeReadFileSize);
  const OnDisk file(bytes);
  ASSERT_GE(file.fd(), 0);
  const LoadResult fromFile = decodePictureFile(file.fd(), bytes.size());
  ASSERT_TRUE(fromFile.picture.has_value()) << fromFile.error.toStdString();
  EXPECT_EQ(fromFile.picture->natural, QSize(2900, 2900));
  expectSameOutcome(fromFile, decodePictureData(bytes));
}

TEST(WebpReading, AnAnimationIsReadNoFurtherThanItsFirstFrame) {
  const QByteArray bytes = fixtures::encodeAnimatedWebp(
      QSize(400, 400),
      {{solid(100, 50, qRgb(255, 0, 0)), QPoint(100, 50)}, {noise(400, 400), QPoint(0, 0)}},
      WebpCoding::Lossless);
  WatchedSource source(bytes);
  const auto naturalSize = [](QSize natural) { return natural; };
  const StreamResult r = decodeWebp(source, naturalSize);
  ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_TRUE(fixtures::near(r.image.pixel(150, 75), qRgb(255, 0, 0), kProbeTolerance));
  EXPECT_EQ(r.image.pixel(10, 10), kTransparent);
  // The second frame alone is most of the file (400 by 400 pixels of noise).
  EXPECT_LT(source.furthest, bytes.size() / 4) << bytes.size();
}

TEST(WebpReading, AStopRequestedMidFileEndsTheReading) {
  const QByteArray bytes = fixtures::encodeWebp(noise(1000, 1000), WebpCoding::Lossless, 0, 0);
  WatchedSource source(bytes, bytes.size() / 2);
  const auto small = [](QSize natural) { return natural / 20; };
  const StreamResult r = decodeWebp(source, small, source.stop.get_token());
  EXPECT_TRUE(r.image.isNull());
  EXPECT_EQ(r.error, QLatin1String(kCancelledError));
  EXPECT_LE(source.furthest, bytes.size() / 2 + std::int64_t(kWebpBlockBytes));
}

} // namespace
