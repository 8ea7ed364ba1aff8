/*
 * Holds the contrast arithmetic to known values: relative luminance, the ratio of two colours with
 * its text and verdicts, the blend of a pixel over a background, the spread of ratios over many
 * colours, and the search for the nearest lightness that passes. Simple functions are checked by
 * tables, the others against a plain reference worked out in the test: spreadByDefinition for the
 * backdrops, and a walk over the lightness steps for the two searches. The backdrop results must
 * equal their reference exactly, not within a margin. Random colours come from generators with
 * fixed seeds, and the picture builders near the end supply the pixels for the search over
 * pictures.
 */
#include "Contrast.h"
#include "Oklch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace tintwell;

namespace {

// Unpacks 0xRRGGBB with red in the high byte; bits above the lowest 24 are dropped. The casts are
// needed besides the shifts, because braces do not allow narrowing from 32 bits to 8.
constexpr Rgb hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

// --- relative luminance --------------------------------------------------------

struct LuminanceCase {
  std::uint32_t colour;
  double luminance;
  const char *what;
};

void PrintTo(const LuminanceCase &c, std::ostream *os) {
  *os << c.what;
}

class Luminance : public testing::TestWithParam<LuminanceCase> {};

TEST_P(Luminance, MatchesWcag) {
  EXPECT_NEAR(relativeLuminance(hex(GetParam().colour)), GetParam().luminance, 1e-6)
      << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Colours, Luminance,
    testing::Values(LuminanceCase{0x000000, 0.0, "black"}, LuminanceCase{0xFFFFFF, 1.0, "white"},
                    LuminanceCase{0xFF0000, 0.2126, "red weight"},
                    LuminanceCase{0x00FF00, 0.7152, "green weight"},
                    LuminanceCase{0x0000FF, 0.0722, "blue weight"},
                    LuminanceCase{0x808080, 0.2158605, "mid grey, on the curve"},
                    LuminanceCase{0x0A0A0A, 0.0030353, "10: last value on the straight part"},
                    LuminanceCase{0x0B0B0B, 0.0033465, "11: first value on the curve"}));

// --- contrast ratio, its text and its verdicts ---------------------------------

struct ContrastCase {
  std::uint32_t fg;
  std::uint32_t bg;
  const char *text;
  bool largeText; // >= 3
  bool aa;        // >= 4.5
  bool aaa;       // >= 7
};

// The width falls back to 0 after each number and is set again for the second, while hex,
// uppercase and the fill stay in force.
void PrintTo(const ContrastCase &c, std::ostream *os) {
  *os << std::hex << std::uppercase << std::setfill('0') << std::setw(6) << c.fg << " on "
      << std::setw(6) << c.bg;
}

class Contrast : public testing::TestWithParam<ContrastCase> {};

// One ratio feeds both the text and the three verdicts, so a row also shows the two agreeing: a
// text of 4.49:1 has to come with a failed AA.
TEST_P(Contrast, RatioTextAndVerdicts) {
  const ContrastCase &c = GetParam();
  const double ratio = contrastRatio(hex(c.fg), hex(c.bg));
  EXPECT_EQ(formatContrast(ratio), c.text) << "ratio " << ratio;
  EXPECT_EQ(meetsContrast(ratio, kContrastLargeText), c.largeText) << "ratio " << ratio;
  EXPECT_EQ(meetsContrast(ratio, kContrastAA), c.aa) << "ratio " << ratio;
  EXPECT_EQ(meetsContrast(ratio, kContrastAAA), c.aaa) << "ratio " << ratio;
}

TEST_P(Contrast, IsSymmetric) {
  const ContrastCase &c = GetParam();
  // Compared exactly, to the last bit: swapping the two colours must not change even the rounding
  // of the division.
  EXPECT_EQ(contrastRatio(hex(c.fg), hex(c.bg)), contrastRatio(hex(c.bg), hex(c.fg)));
}

// The ratio is the lighter luminance plus 0.05 over the darker plus 0.05. Black and white give
// 1.05 / 0.05 = 21, the maximum; equal colours give 1, the minimum; lime on black gives 0.7652 /
// 0.05 = 15.304.
INSTANTIATE_TEST_SUITE_P(
    Published, Contrast,
    testing::Values(ContrastCase{0x767676, 0xFFFFFF, "4.54:1", true, true, false},
                    ContrastCase{0x595959, 0xFFFFFF, "7.00:1", true, true, true},
                    ContrastCase{0x000000, 0xFFFFFF, "21.00:1", true, true, true},
                    ContrastCase{0x0000FF, 0xFFFFFF, "8.59:1", true, true, true},
                    ContrastCase{0x00FF00, 0x000000, "15.30:1", true, true, true},
                    ContrastCase{0x808080, 0x808080, "1.00:1", false, false, false},
                    ContrastCase{0xFFFFFF, 0xFFFFFF, "1.00:1", false, false, false}));

// Ratios that rounding would lift onto the next hundredth, some onto a minimum
// they do not reach.
INSTANTIATE_TEST_SUITE_P(
    CutNotRounded, Contrast,
    testing::Values(ContrastCase{0x777777, 0xFFFFFF, "4.47:1", true, false, false},    // 4.478
                    ContrastCase{0xFF0000, 0xFFFFFF, "3.99:1", true, false, false},    // 3.9985
                    ContrastCase{0xA36A33, 0xFFFFFF, "4.49:1", true, false, false},    // 4.49995
                    ContrastCase{0x4D23FF, 0x000000, "2.99:1", false, false, false})); // 2.99997

// --- the text on its own ---------------------------------------------------------

struct TextCase {
  double ratio;
  const char *text;
};

// The default of six digits would print 6.999999 as 7 and hide what the row is about.
void PrintTo(const TextCase &c, std::ostream *os) {
  *os << std::setprecision(10) << c.ratio;
}

class ContrastText : public testing::TestWithParam<TextCase> {};

TEST_P(ContrastText, Formats) {
  EXPECT_EQ(formatContrast(GetParam().ratio), GetParam().text) << GetParam().ratio;
}

// These rows pull in opposite directions: cutting off ratio * 100 without care would show 4.35 as
// 4.34, while a generous allowance or plain rounding would show 6.999999 as 7.00.
INSTANTIATE_TEST_SUITE_P(Values, ContrastText,
                         testing::Values(TextCase{1.0, "1.00:1"}, TextCase{4.5, "4.50:1"},
                                         TextCase{21.0, "21.00:1"}, TextCase{10.0, "10.00:1"},
                                         TextCase{4.499, "4.49:1"}, TextCase{4.546, "4.54:1"},
                                         TextCase{6.999999, "6.99:1"},
                                         // A hundredth times 100 is not always a whole number in
                                         // binary: 4.35 * 100 = 434.99999999999994.
                                         TextCase{4.35, "4.35:1"}, TextCase{1.15, "1.15:1"}));

// Whatever the ratio, the text reaches a two-decimal minimum exactly when the
// verdict says the ratio does: checked at every hundredth from 1 to 21 and at
// the neighbouring doubles on both sides.
TEST(ContrastText, AgreesWithVerdictAtEveryHundredth) {
  for (int h = 100; h <= 2100; ++h) {
    // Dividing two whole numbers gives the double nearest to the decimal, which is also what
    // reading the text 4.50 gives, so the comparison below needs no margin.
    const double minimum = h / 100.0;
    // The double just below 4.5 has to show as 4.49 and fail, while 4.5 and the double just above
    // it show as 4.50 and pass. At h = 100 the lower neighbour lies just under 1, a ratio that no
    // two colours have but that still has to be cut, not rounded up.
    for (const double ratio : {std::nextafter(minimum, 0.0), minimum,
                               std::nextafter(minimum, std::numeric_limits<double>::infinity())}) {
      const std::string text = formatContrast(ratio);
      // std::stod stops at the colon, so 4.49:1 is read as 4.49.
      const double shown = std::stod(text);
      ASSERT_EQ(shown >= minimum, meetsContrast(ratio, minimum))
          << "ratio " << ratio << " shown as " << text << " against " << minimum;
    }
  }
}

} // namespace

// --- a colour over a picture ------------------------------------------------------

namespace {

struct BlendCase {
  // Alpha comes last, from 0 to 255, and the colour is not multiplied by it beforehand: white at
  // alpha 128 is written {255, 255, 255, 128}.
  Rgba pixel;
  std::uint32_t back;
  std::uint32_t seen;
  const char *what;
};

void PrintTo(const BlendCase &c, std::ostream *os) {
  *os << c.what;
}

class OverBackground : public testing::TestWithParam<BlendCase> {};

TEST_P(OverBackground, Blends) {
  EXPECT_EQ(overBackground(GetParam().pixel, hex(GetParam().back)), hex(GetParam().seen));
}

// 51 is a fifth of 255, which keeps the results whole: black at 51 over white leaves 255 * 204 /
// 255 = 204 = 0xCC. In the last row alpha is 204, so blue keeps 204 = 0xCC and the red behind
// shows with 51 = 0x33.
INSTANTIATE_TEST_SUITE_P(
    Pixels, OverBackground,
    testing::Values(BlendCase{{255, 0, 0, 255}, 0xFFFFFF, 0xFF0000, "opaque shows the pixel"},
                    BlendCase{{255, 0, 0, 0}, 0x123456, 0x123456, "transparent shows the back"},
                    BlendCase{{0, 0, 0, 51}, 0xFFFFFF, 0xCCCCCC, "a fifth of black over white"},
                    BlendCase{{255, 255, 255, 128}, 0x000000, 0x808080, "half white over black"},
                    BlendCase{{0, 0, 255, 255 - 51}, 0xFF0000, 0x3300CC, "channels apart"}));

TEST(ContrastSpread, NothingWithoutPixels) {
  EXPECT_FALSE(contrastSpread(hex(0x000000), {}).has_value());
}

TEST(ContrastSpread, LowestAndMedian) {
  const Rgb black = hex(0x000000);
  const double grey = contrastRatio(black, hex(0x767676));
  const double light = contrastRatio(black, hex(0xCCCCCC));

  // Odd count: the middle ratio, whatever the order of the pixels.
  const std::vector<Rgb> five{hex(0xFFFFFF), hex(0x000000), hex(0xCCCCCC), hex(0xFFFFFF),
                              hex(0x767676)};
  // In order the ratios are 1, grey, light, 21, 21, and the third is the median. The black pixel
  // under black ink gives the 1.
  const auto s = contrastSpread(black, five);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->lowest, 1.0);
  EXPECT_DOUBLE_EQ(s->median, light);

  // Even count: the mean of the two middle ratios.
  const std::vector<Rgb> four{hex(0xCCCCCC), hex(0xFFFFFF), hex(0x767676), hex(0x000000)};
  // In order 1, grey, light, 21, so the median lies between the second and the third.
  const auto e = contrastSpread(black, four);
  ASSERT_TRUE(e);
  EXPECT_DOUBLE_EQ(e->lowest, 1.0);
  EXPECT_DOUBLE_EQ(e->median, (grey + light) / 2);

  const std::vector<Rgb> one{hex(0x767676)};
  const auto o = contrastSpread(black, one);
  ASSERT_TRUE(o);
  EXPECT_DOUBLE_EQ(o->lowest, grey);
  EXPECT_DOUBLE_EQ(o->median, grey);
}

// Every ratio worked out and sorted: the spread as its definition says.
ContrastSpread spreadByDefinition(Rgb ink, const std::vector<Rgb> &seen) {
  // Needs at least one colour, since front() of an empty vector is undefined. The callers below
  // build their sets with one or more.
  std::vector<double> ratios;
  for (const Rgb c : seen)
    ratios.push_back(contrastRatio(ink, c));
  std::sort(ratios.begin(), ratios.end());
  // For five ratios mid is 2, the middle one itself; for four it is also 2, and the mean takes
  // entries 1 and 2.
  const std::size_t mid = ratios.size() / 2;
  return {ratios.front(),
          ratios.size() % 2 == 1 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2};
}

// Many inks over one backdrop give what the definition gives, to the last bit:
// inks darker, lighter and as light as every background, backgrounds with
// repeated luminances, and sets of one and two.
TEST(ContrastSpread, BackdropAgreesWithTheDefinition) {
  std::mt19937 random(7);
  // Few levels, so that luminances repeat and inks meet backgrounds exactly.
  const std::uint8_t levels[] = {0, 1, 10, 11, 118, 119, 128, 200, 254, 255};
  // Braced initialisers are evaluated from left to right, so the three draws go to red, green and
  // blue in a fixed order and the seed gives the same colours each time. Arguments of an ordinary
  // call have no such order.
  const auto colour = [&] {
    return Rgb{levels[random() % 10], levels[random() % 10], levels[random() % 10]};
  };
  for (int round = 0; round < 300; ++round) {
    // The 1 + keeps the set from being empty. The first twenty rounds have one to three colours,
    // where the middle and the ends of the sorted list fall together; later rounds have up to
    // sixty.
    std::vector<Rgb> seen(1 + random() % (round < 20 ? 3 : 60));
    for (Rgb &c : seen)
      c = colour();
    const ContrastBackdrop backdrop(seen);
    // Taking the first and last background as inks makes sure that some ink is exactly as light as
    // a background, where the lowest ratio is 1 and backgrounds lie on either side of the ink or
    // level with it.
    std::vector<Rgb> inks{hex(0x000000), hex(0xFFFFFF), seen.front(), seen.back(), colour()};
    for (const Rgb ink : inks) {
      const auto spread = backdrop.spread(ink);
      const ContrastSpread expected = spreadByDefinition(ink, seen);
      ASSERT_TRUE(spread);
      ASSERT_EQ(spread->lowest, expected.lowest) << "round " << round << ", " << seen.size();
      ASSERT_EQ(spread->median, expected.median) << "round " << round << ", " << seen.size();
    }
  }
  // An empty backdrop can be built; it is the question for a spread that gives nothing.
  EXPECT_FALSE(ContrastBackdrop(std::span<const Rgb>{}).spread(hex(0x336699)));
}

// A picture over a background: opaque, transparent and half-transparent
// pixels give the spread of the colours seen, over any background.
TEST(ContrastSpread, PictureBackdropIsThePictureAsSeen) {
  std::mt19937 random(11);
  // 0 and 255 are the two ends, 1 and 254 their neighbours, where a shortcut for transparent or
  // opaque pixels must not apply yet. 255 stands twice, so about two pixels in seven are opaque.
  const std::uint8_t alphas[] = {0, 1, 51, 128, 254, 255, 255};
  for (int round = 0; round < 100; ++round) {
    std::vector<Rgba> pixels(1 + random() % 50);
    for (Rgba &px : pixels)
      px = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
            static_cast<std::uint8_t>(random()), alphas[random() % 7]};
    // Built once and then laid over three backgrounds in turn, so the result for one background
    // must not depend on those asked for before it.
    const PictureBackdrop picture(pixels);
    for (const Rgb back : {hex(0x000000), hex(0xFFFFFF), hex(0x3366CC)}) {
      // The reference blends first and takes ratios of the blended colours, so the rounding done
      // by overBackground is part of the expected result. The colours depend on back and are
      // worked out anew for each one.
      std::vector<Rgb> seen;
      for (const Rgba &px : pixels)
        seen.push_back(overBackground(px, back));
      for (const Rgb ink : {hex(0x000000), hex(0xFFFFFF), hex(0xCC2200), seen.front()}) {
        const auto spread = picture.over(back).spread(ink);
        const ContrastSpread expected = spreadByDefinition(ink, seen);
        ASSERT_TRUE(spread);
        ASSERT_EQ(spread->lowest, expected.lowest) << "round " << round;
        ASSERT_EQ(spread->median, expected.median) << "round " << round;
      }
    }
  }
  EXPECT_FALSE(PictureBackdrop(std::span<const Rgba>{}).over(hex(0xFFFFFF)).spread(hex(0x000000)));
}

// --- moving a colour until it passes -------------------------------------------------

struct FixCase {
  std::uint32_t colour;
  // All of them must hold at once. Two entries can pull apart, one asking for a darker colour and
  // the other for a lighter one.
  std::vector<std::pair<std::uint32_t, double>> needs; // against, minimum
  std::optional<std::uint32_t> exact;                  // when the answer is known exactly
  const char *what;
};

void PrintTo(const FixCase &c, std::ostream *os) {
  *os << c.what;
}

class NearestPassing : public testing::TestWithParam<FixCase> {};

// Checked against every lightness step: none that meets every need lies nearer.
TEST_P(NearestPassing, FindsTheNearestPassingLightnessAndKeepsTheHue) {
  const FixCase &c = GetParam();
  std::vector<ContrastNeed> needs;
  for (const auto &[against, minimum] : c.needs)
    needs.push_back({hex(against), minimum});
  const auto passes = [&needs](Rgb ink) {
    return std::all_of(needs.begin(), needs.end(), [ink](const ContrastNeed &n) {
      return meetsContrast(contrastRatio(ink, n.against), n.minimum);
    });
  };

  const Rgb colour = hex(c.colour);
  const auto fixed = nearestPassingLightness(colour, needs);
  ASSERT_TRUE(fixed.has_value());
  for (const ContrastNeed &n : needs)
    EXPECT_TRUE(meetsContrast(contrastRatio(*fixed, n.against), n.minimum))
        << formatContrast(contrastRatio(*fixed, n.against)) << " against " << n.minimum;
  if (c.exact) {
    EXPECT_EQ(*fixed, hex(*c.exact));
  }

  // A passing colour has to come back exactly as it was, not replaced by a lightness step close to
  // it.
  if (passes(colour)) {
    EXPECT_EQ(*fixed, colour);
  } else {
    // One of the lightness steps, and no step that passes lies nearer.
    const std::vector<Rgb> steps = lightnessSteps(colour);
    EXPECT_NE(std::find(steps.begin(), steps.end(), *fixed), steps.end());
    const double found = oklabDistance(colour, *fixed);
    for (const Rgb step : steps) {
      if (passes(step)) {
        // At least as far, not farther: when a darker and a lighter step lie equally near, either
        // is a right answer.
        ASSERT_GE(oklabDistance(colour, step), found)
            << "a nearer step passes: " << int(step.r) << "," << int(step.g) << "," << int(step.b);
      }
    }
  }

  const Oklch before = toOklch(colour), after = toOklch(*fixed);
  // Near grey the hue means little, and a single step in one channel can swing it far, so it is
  // compared only when both colours have some chroma. The small drift allowed leaves room for
  // rounding to whole channels.
  if (before.c > 0.05 && after.c > 0.05) {
    EXPECT_LT(hueDistance(before.h, after.h), 3.0);
  }
}

// 0x767676 is the lightest grey that reaches 4.5 on white, at 4.54 against 4.478 for 0x777777, so
// both lighter greys end there. For the link rows, 4.5 on white asks for a luminance of at most
// 1.05 / 4.5 - 0.05 = 0.183 and 3 on black for at least 3 * 0.05 - 0.05 = 0.10, which leaves a
// band to land in.
INSTANTIATE_TEST_SUITE_P(
    Colours, NearestPassing,
    testing::Values(
        FixCase{0x777777, {{0xFFFFFF, 4.5}}, 0x767676, "grey one step too light on white"},
        FixCase{0x999999, {{0xFFFFFF, 4.5}}, 0x767676, "light grey on white"},
        FixCase{0x767676, {{0xFFFFFF, 4.5}}, 0x767676, "a passing colour stays"},
        FixCase{0x333333, {{0x000000, 4.5}}, std::nullopt, "dark grey on black gets lighter"},
        FixCase{0xFF0000, {{0xFFFFFF, 4.5}}, std::nullopt, "red on white gets darker"},
        FixCase{0x0000FF, {{0x000000, 4.5}}, std::nullopt, "blue on black gets lighter"},
        FixCase{0x00FF00, {{0xFFFFFF, 7.0}}, std::nullopt, "lime on white, AAA"},
        FixCase{0xFF0000,
                {{0xFFFFFF, 4.5}, {0x000000, 3.0}},
                std::nullopt,
                "a link between white back and black text"},
        FixCase{0xE070FF,
                {{0xFFFFFF, 4.5}, {0x000000, 3.0}},
                std::nullopt,
                "violet link, white back, black text"}));

TEST(NearestPassing, NothingWhenNoLightnessPasses) {
  // A link on white must be dark for 4.5:1 but light for 3:1 against #333333.
  const std::vector<ContrastNeed> needs{{hex(0xFFFFFF), 4.5}, {hex(0x333333), 3.0}};
  // In numbers: white allows a luminance of at most 0.183, while #333333, at 0.033, asks for at
  // least 3 * 0.083 - 0.05 = 0.199. The two ranges do not meet.
  EXPECT_FALSE(nearestPassingLightness(hex(0xFF0000), needs).has_value());
  // 7:1 from a mid grey is out of reach in both directions.
  const std::vector<ContrastNeed> aaa{{hex(0x777777), 7.0}};
  // White reaches only 4.478 against this grey and black about 4.69, so no ink can come to 7.
  EXPECT_FALSE(nearestPassingLightness(hex(0x000000), aaa).has_value());
}

// --- moving a colour until it reads over a whole picture ---------------------------

// Synthetic pictures of 40 by 40 pixels, as they show on the background.
using Picture = std::vector<Rgb>;
// Even, so that the halves of twoTone are equal, and more than 1, because gradient divides by
// kSide - 1.
constexpr int kSide = 40;

Picture flat(std::uint32_t c) {
  return Picture(kSide * kSide, hex(c));
}

// The left half one colour, the right half the other.
Picture twoTone(std::uint32_t left, std::uint32_t right) {
  Picture p;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      p.push_back(hex(x < kSide / 2 ? left : right));
  return p;
}

// From one colour on the left to the other on the right, channel by channel.
Picture gradient(std::uint32_t from, std::uint32_t to) {
  const Rgb a = hex(from), b = hex(to);
  // A weighted mean that gives u exactly at x = 0 and v exactly at x = 39. Adding 19 before
  // dividing by 39 rounds to nearest: from 0 to 255 at x = 1 it is (255 + 19) / 39 = 7, where the
  // true value is 6.54.
  const auto mix = [](std::uint8_t u, std::uint8_t v, int x) {
    return static_cast<std::uint8_t>((u * (kSide - 1 - x) + v * x + (kSide - 1) / 2) / (kSide - 1));
  };
  Picture p;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      p.push_back({mix(a.r, b.r, x), mix(a.g, b.g, x), mix(a.b, b.b, x)});
  return p;
}

// Every channel of every pixel drawn from lo..hi.
Picture noise(int lo, int hi, unsigned seed) {
  std::mt19937 rng(seed);
  // The generator yields the same numbers everywhere for a given seed, but how the distribution
  // maps them to lo..hi is up to the standard library, so pixels may differ between platforms. The
  // noise rows state no exact colour or ratio.
  std::uniform_int_distribution<int> channel(lo, hi);
  Picture p;
  for (int i = 0; i < kSide * kSide; ++i)
    p.push_back({static_cast<std::uint8_t>(channel(rng)), static_cast<std::uint8_t>(channel(rng)),
                 static_cast<std::uint8_t>(channel(rng))});
  return p;
}

struct PictureFixCase {
  const char *what;
  std::uint32_t colour;
  // Counts beside the pixels: the ink has to pass against it too, even if no pixel has this
  // colour.
  std::uint32_t back;
  Picture picture;
  // Stays: the colour passes already. Moves: a lightness step is found. None: no step reaches AA
  // against each pixel and the background.
  enum { Stays, Moves, None } outcome;
  std::optional<std::uint32_t> exact = std::nullopt; // the colour found, when known exactly
  std::optional<double> best = std::nullopt; // with None: the best ratio, when known (to 0.03)
};

void PrintTo(const PictureFixCase &c, std::ostream *os) {
  *os << c.what;
}

// The lowest ratio of ink anywhere it may stand, pixel by pixel.
double lowestAnywhere(Rgb ink, const Picture &picture, Rgb back) {
  // An empty picture has no spread, and then the background alone decides.
  const auto spread = contrastSpread(ink, picture);
  const double onBack = contrastRatio(ink, back);
  return spread ? std::min(spread->lowest, onBack) : onBack;
}

class OverPicture : public testing::TestWithParam<PictureFixCase> {};

// Checked against a plain search: every lightness step against every pixel.
TEST_P(OverPicture, FindsTheNearestPassingLightnessOrTheBestThereIs) {
  const PictureFixCase &c = GetParam();
  const Rgb colour = hex(c.colour), back = hex(c.back);
  const PictureFix fix = nearestLightnessOverPicture(colour, c.picture, back);

  std::optional<Rgb> nearest;
  // Starts from the colour as given, so that it takes part in the search for the best even if it
  // is not among the steps.
  double nearestDistance = 0, bestLowest = lowestAnywhere(colour, c.picture, back);
  for (const Rgb step : lightnessSteps(colour)) {
    const double low = lowestAnywhere(step, c.picture, back);
    bestLowest = std::max(bestLowest, low);
    // Has to come after bestLowest is updated: a step that fails can still be the best there is,
    // and the None rows compare against that.
    if (low < kContrastAA) continue;
    const double d = oklabDistance(colour, step);
    // Strictly nearer, so the first of two equally near steps is kept. The Moves rows compare
    // colours for equality and thus expect the same choice on a tie.
    if (!nearest || d < nearestDistance) {
      nearest = step;
      nearestDistance = d;
    }
  }

  switch (c.outcome) {
  // Compared with the input and not with nearest, which holds only lightness steps.
  case PictureFixCase::Stays:
    ASSERT_TRUE(fix.colour);
    EXPECT_EQ(*fix.colour, colour);
    EXPECT_GE(fix.lowest, kContrastAA);
    break;
  case PictureFixCase::Moves:
    ASSERT_TRUE(fix.colour);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(*fix.colour, *nearest);
    // When a colour is found, best names the same one, and lowest is its own ratio at the worst
    // place, the background included.
    EXPECT_EQ(fix.best, *fix.colour);
    EXPECT_EQ(fix.lowest, lowestAnywhere(*fix.colour, c.picture, back));
    EXPECT_GE(fix.lowest, kContrastAA);
    if (c.exact) {
      EXPECT_EQ(*fix.colour, hex(*c.exact));
    }
    break;
  case PictureFixCase::None:
    EXPECT_FALSE(fix.colour);
    // The plain search has to come up empty as well, which shows that the row is out of reach and
    // not merely given up on.
    EXPECT_FALSE(nearest);
    // Only the ratio is held against the search, since two steps may share it. The next check then
    // ties lowest to the colour reported as best.
    EXPECT_EQ(fix.lowest, bestLowest);
    EXPECT_EQ(fix.lowest, lowestAnywhere(fix.best, c.picture, back));
    EXPECT_LT(fix.lowest, kContrastAA);
    if (c.best) {
      EXPECT_NEAR(fix.lowest, *c.best, 0.03);
    }
    break;
  }
  if (fix.colour) {
    const Oklch before = toOklch(colour), after = toOklch(*fix.colour);
    if (before.c > 0.05 && after.c > 0.05) {
      EXPECT_LT(hueDistance(before.h, after.h), 3.0);
    }
  }
}

// Between black and white halves the best ink has equal ratios to both, sqrt(21) = 4.58, which
// leaves a narrow band above 4.5: 0x767676 has 4.54 on white and 4.62 on black. For halves of
// luminance 0.033 and 0.604 the same sum gives sqrt(0.654 / 0.083) = 2.80, so nothing passes. A
// gradient from black to white also holds the greys in between, and any grey ink meets one close
// to itself.
INSTANTIATE_TEST_SUITE_P(
    Pictures, OverPicture,
    testing::Values(PictureFixCase{"black text over a flat white picture stays", 0x000000, 0xFFFFFF,
                                   flat(0xFFFFFF), PictureFixCase::Stays},
                    PictureFixCase{"red link over flat white darkens, as on a white Back", 0xFF0000,
                                   0xFFFFFF, flat(0xFFFFFF), PictureFixCase::Moves},
                    PictureFixCase{"red link over flat mid grey darkens further", 0xFF0000,
                                   0xFFFFFF, flat(0x808080), PictureFixCase::Moves},
                    PictureFixCase{"blue link over flat navy lightens, on a navy Back", 0x0000FF,
                                   0x000080, flat(0x000080), PictureFixCase::Moves},
                    PictureFixCase{"grey between black and white halves: the narrow middle",
                                   0x999999, 0xFFFFFF, twoTone(0x000000, 0xFFFFFF),
                                   PictureFixCase::Moves, 0x767676},
                    PictureFixCase{"dark grey and light grey halves: none, best in between",
                                   0xFF0000, 0x333333, twoTone(0x333333, 0xCCCCCC),
                                   PictureFixCase::None, std::nullopt, 2.80},
                    PictureFixCase{"black to white gradient: none", 0x0000FF, 0xFFFFFF,
                                   gradient(0x000000, 0xFFFFFF), PictureFixCase::None},
                    PictureFixCase{"light gradient on white: link darkens", 0x66AAFF, 0xFFFFFF,
                                   gradient(0xCCCCCC, 0xFFFFFF), PictureFixCase::Moves},
                    PictureFixCase{"dark red gradient on black: text lightens", 0x202020, 0x000000,
                                   gradient(0x000000, 0x600000), PictureFixCase::Moves},
                    PictureFixCase{"full-range noise: none", 0x008000, 0xFFFFFF, noise(0, 255, 7),
                                   PictureFixCase::None},
                    PictureFixCase{"light noise on white: link darkens", 0x6699FF, 0xFFFFFF,
                                   noise(200, 255, 11), PictureFixCase::Moves},
                    PictureFixCase{"dark noise, white Back: the picture wants light ink, Back dark",
                                   0xFFFF00, 0xFFFFFF, noise(0, 40, 13), PictureFixCase::None},
                    PictureFixCase{"no pixels: Back alone", 0xFF0000, 0xFFFFFF, Picture{},
                                   PictureFixCase::Moves}));

// Over a picture of the background's colour, the answer is the plain Fix's.
TEST(OverPicture, AFlatPictureOfTheBackgroundIsTheBackgroundAlone) {
  for (const std::uint32_t colour : {0xFF0000u, 0x00FF00u, 0x3366CCu, 0xE070FFu}) {
    // Each pixel equals the background, so the picture adds no demand of its own and this single
    // need says the same. Comparing the optionals whole covers both whether a colour is found and
    // which one.
    const std::vector<ContrastNeed> needs{{hex(0xFFFFFF), kContrastAA}};
    EXPECT_EQ(nearestLightnessOverPicture(hex(colour), flat(0xFFFFFF), hex(0xFFFFFF)).colour,
              nearestPassingLightness(hex(colour), needs));
  }
}

} // namespace
