#include "Contrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>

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
