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

void PrintTo(const ContrastCase &c, std::ostream *os) {
  *os << std::hex << std::uppercase << std::setfill('0') << std::setw(6) << c.fg << " on "
      << std::setw(6) << c.bg;
}

class Contrast : public testing::TestWithParam<ContrastCase> {};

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
  EXPECT_EQ(contrastRatio(hex(c.fg), hex(c.bg)), contrastRatio(hex(c.bg), hex(c.fg)));
}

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

void PrintTo(const TextCase &c, std::ostream *os) {
  *os << std::setprecision(10) << c.ratio;
}

class ContrastText : public testing::TestWithParam<TextCase> {};

TEST_P(ContrastText, Formats) {
  EXPECT_EQ(formatContrast(GetParam().ratio), GetParam().text) << GetParam().ratio;
}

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
    const double minimum = h / 100.0;
    for (const double ratio : {std::nextafter(minimum, 0.0), minimum,
                               std::nextafter(minimum, std::numeric_limits<double>::infinity())}) {
      const std::string text = formatContrast(ratio);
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
  const auto s = contrastSpread(black, five);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->lowest, 1.0);
  EXPECT_DOUBLE_EQ(s->median, light);

  // Even count: the mean of the two middle ratios.
  const std::vector<Rgb> four{hex(0xCCCCCC), hex(0xFFFFFF), hex(0x767676), hex(0x000000)};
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
  std::vector<double> ratios;
  for (const Rgb c : seen)
    ratios.push_back(contrastRatio(ink, c));
  std::sort(ratios.begin(), ratios.end());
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
  const auto colour = [&] {
    return Rgb{levels[random() % 10], levels[random() % 10], levels[random() % 10]};
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Rgb> seen(1 + random() % (round < 20 ? 3 : 60));
    for (Rgb &c : seen)
      c = colour();
    const ContrastBackdrop backdrop(seen);
    std::vector<Rgb> inks{hex(0x000000), hex(0xFFFFFF), seen.front(), seen.back(), colour()};
    for (const Rgb ink : inks) {
      const auto spread = backdrop.spread(ink);
      const ContrastSpread expected = spreadByDefinition(ink, seen);
      ASSERT_TRUE(spread);
      ASSERT_EQ(spread->lowest, expected.lowest) << "round " << round << ", " << seen.size();
      ASSERT_EQ(spread->median, expected.median) << "round " << round << ", " << seen.size();
    }
  }
  EXPECT_FALSE(ContrastBackdrop(std::span<const Rgb>{}).spread(hex(0x336699)));
}

// A picture over a background: opaque, transparent and half-transparent
// pixels give the spread of the colours seen, over any background.
TEST(ContrastSpread, PictureBackdropIsThePictureAsSeen) {
  std::mt19937 random(11);
  const std::uint8_t alphas[] = {0, 1, 51, 128, 254, 255, 255};
  for (int round = 0; round < 100; ++round) {
    std::vector<Rgba> pixels(1 + random() % 50);
    for (Rgba &px : pixels)
      px = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
            static_cast<std::uint8_t>(random()), alphas[random() % 7]};
    const PictureBackdrop picture(pixels);
    for (const Rgb back : {hex(0x000000), hex(0xFFFFFF), hex(0x3366CC)}) {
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
  std::vector<std::pair<std::uint32_t, double>> needs; // against, minimum
  std::optional<std::uint32_t> exact;                  // when the answer is known exactly
  const char *what;
};

void PrintTo(const FixCase &c, std::ostream *os) {
  *os << c.what;
}

class NearestPassing : public testing::TestWithParam<FixCase> {};

TEST_P(NearestPassing, PassesAndKeepsTheHue) {
  const FixCase &c = GetParam();
  std::vector<ContrastNeed> needs;
  for (const auto &[against, minimum] : c.needs)
    needs.push_back({hex(against), minimum});

  const auto fixed = nearestPassingLightness(hex(c.colour), needs);
  ASSERT_TRUE(fixed.has_value());
  for (const ContrastNeed &n : needs)
    EXPECT_TRUE(meetsContrast(contrastRatio(*fixed, n.against), n.minimum))
        << formatContrast(contrastRatio(*fixed, n.against)) << " against " << n.minimum;
  if (c.exact) {
    EXPECT_EQ(*fixed, hex(*c.exact));
  }

  const Oklch before = toOklch(hex(c.colour)), after = toOklch(*fixed);
  if (before.c > 0.05 && after.c > 0.05) {
    EXPECT_LT(hueDistance(before.h, after.h), 3.0);
  }
}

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
  EXPECT_FALSE(nearestPassingLightness(hex(0xFF0000), needs).has_value());
  // 7:1 from a mid grey is out of reach in both directions.
  const std::vector<ContrastNeed> aaa{{hex(0x777777), 7.0}};
  EXPECT_FALSE(nearestPassingLightness(hex(0x000000), aaa).has_value());
}

} // namespace
