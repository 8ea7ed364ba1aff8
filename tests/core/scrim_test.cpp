/*
 * Checks fitScrim(), which picks the tint and the least opacity that make words readable on a
 * picture, against scan(), a slow search through each tint and percentage. The pictures are made
 * in code as lists of 150 by 150 pixels, and a table pairs them with words and a minimum contrast.
 * scan() rests on underScrim(), so the first test fixes its blending and rounding with figures
 * worked out by hand. The last tests cover the label and the CSS made from a scrim.
 */
#include "Scrim.h"

#include "Output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

using namespace tintwell;

namespace {

// Each cast keeps the low eight bits of the shifted value: 0xC86432 gives 200, 100 and 50.
constexpr Rgb hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

TEST(UnderScrim, SourceOverOnEightBitValues) {
  // The two ends: at 0 the pixel stays as it is, at 100 only the tint is left.
  EXPECT_EQ(underScrim(hex(0xC86432), hex(0x000000), 0), hex(0xC86432));
  EXPECT_EQ(underScrim(hex(0xC86432), hex(0x000000), 100), hex(0x000000));
  // 200 * 0.62 = 124, 100 * 0.62 = 62, 50 * 0.62 = 31.
  EXPECT_EQ(underScrim(hex(0xC86432), hex(0x000000), 38), (Rgb{124, 62, 31}));
  // 0.5 * 255 + 0.5 * 0 = 127.5: halves round up.
  EXPECT_EQ(underScrim(hex(0x000000), hex(0xFFFFFF), 50), (Rgb{128, 128, 128}));
}

// The pictures: every pixel as it shows on Back.
std::vector<Rgb> flat(Rgb c) {
  return std::vector<Rgb>(150 * 150, c);
}

std::vector<Rgb> twoTone(Rgb a, Rgb b) {
  std::vector<Rgb> v(150 * 150, a);
  // Pixels run row by row, so the second colour starts at row 75 and fills the lower half. A scrim
  // then has to suit both halves at once.
  std::fill(v.begin() + 150 * 75, v.end(), b);
  return v;
}

// Red grows to the right, green downwards and blue along the diagonal. Dividing by 149, and by 298
// for the sum, makes the last pixel reach exactly 255.
std::vector<Rgb> gradient() {
  std::vector<Rgb> v;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x)
      v.push_back({static_cast<std::uint8_t>(x * 255 / 149),
                   static_cast<std::uint8_t>(y * 255 / 149),
                   static_cast<std::uint8_t>((x + y) * 255 / 298)});
  return v;
}

// A photograph's kind of pixels: smooth areas of many colours with grain.
std::vector<Rgb> photo() {
  // A fixed seed, so each call returns the same picture.
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> grain(-12, 12);
  std::vector<Rgb> v;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      const auto channel = [&](double f, double phase) {
        // The product of sine and cosine stays within -1 and 1, so base lies between 28 and 228.
        // With up to 12 of grain the value fits a byte before the cast.
        const double base = 128 + 100 * std::sin(x * f + phase) * std::cos(y * f * 0.7 - phase);
        return static_cast<std::uint8_t>(std::clamp(base + grain(rng), 0.0, 255.0));
      };
      // Braces evaluate from left to right, so the grain is drawn for red, green and blue in that
      // order and the picture can be repeated.
      v.push_back({channel(0.05, 0.3), channel(0.037, 1.1), channel(0.061, 2.0)});
    }
  return v;
}

// The same choice by brute force: every tint and every opacity, each
// pixel laid under it and rated with contrastRatio().
std::optional<Scrim> scan(const std::vector<Rgb> &seen, Rgb back, const std::vector<Rgb> &words,
                          double minimum) {
  std::optional<Scrim> best;
  // The order decides ties: a later tint wins only with a lower opacity. Where a picture reads
  // without any scrim, all three succeed at 0 and Back is the answer.
  const std::array<Scrim, 3> tints{{{ScrimTint::Back, back, 0},
                                    {ScrimTint::Black, {0, 0, 0}, 0},
                                    {ScrimTint::White, {255, 255, 255}, 0}}};
  for (const Scrim &tint : tints)
    for (int a = 0; a <= 100; ++a) {
      bool reads = true;
      for (const Rgb px : seen) {
        const Rgb shown = underScrim(px, tint.colour, a);
        for (const Rgb w : words)
          reads = reads && meetsContrast(contrastRatio(w, shown), minimum);
        // One unreadable pixel rules this opacity out, which spares the remaining pixels.
        if (!reads) break;
      }
      if (reads) {
        // Opacities are tried upwards, so the first that reads is the least for this tint, and the
        // break below moves on to the next tint.
        if (!best || a < best->hundredths) best = Scrim{tint.tint, tint.colour, a};
        break;
      }
    }
  // Empty when no tint reads even at 100 %.
  return best;
}

struct ScrimCase {
  const char *what;
  std::vector<Rgb> seen;
  Rgb back;
  std::vector<Rgb> words;
  double minimum;
  // No value means only that no figure is stated here, not that no scrim is expected; the
  // comparison with scan() covers that.
  std::optional<Scrim> expected; // where the figure is known by hand
  // Index into words of one that no scrim can make readable. It is checked in each case, so no
  // value means that none may be reported.
  std::optional<std::size_t> unread;
};

void PrintTo(const ScrimCase &c, std::ostream *os) {
  *os << c.what;
}

class FitScrim : public testing::TestWithParam<ScrimCase> {};

TEST_P(FitScrim, LeastOpacityOfTheScan) {
  const ScrimCase &c = GetParam();
  const ScrimFit fit = fitScrim(c.seen, c.back, c.words, c.minimum);
  EXPECT_EQ(fit.scrim, scan(c.seen, c.back, c.words, c.minimum));
  if (c.expected) {
    EXPECT_EQ(fit.scrim, c.expected);
  }
  // Comes before the return below, because a word is reported just when there is no scrim.
  EXPECT_EQ(fit.word, c.unread);
  if (!fit.scrim) return;
  // Every word reads on every pixel under it, and one hundredth less would not do.
  for (const Rgb px : c.seen)
    for (const Rgb w : c.words)
      ASSERT_GE(contrastRatio(w, underScrim(px, fit.scrim->colour, fit.scrim->hundredths)),
                c.minimum);
}

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// The last two cases fail for different reasons. #777777 reaches about 4.5 on white and 4.7 on
// black, short of AAA on any scrim, so word 1 is named. Black and white words can each be helped,
// but not by the same scrim, so none is named.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FitScrim,
    testing::Values(ScrimCase{"flat, reads already",
                              flat(hex(0xFFFFFF)),
                              kWhite,
                              {kBlack},
                              kContrastAA,
                              Scrim{ScrimTint::Back, kWhite, 0},
                              std::nullopt},
                    ScrimCase{"flat mid-grey under white words: black",
                              flat(hex(0x808080)),
                              kWhite,
                              {kWhite, hex(0xFFFF00)},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"flat mid-grey under black words: white",
                              flat(hex(0x808080)),
                              kBlack,
                              {kBlack},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"two-tone, white words",
                              twoTone(hex(0xFFFFFF), hex(0x202020)),
                              hex(0x101030),
                              {kWhite, hex(0xE0E0FF)},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"gradient, black and dark red words",
                              gradient(),
                              kWhite,
                              {kBlack, hex(0x800000)},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"gradient, AAA",
                              gradient(),
                              kWhite,
                              {kBlack},
                              kContrastAAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"photo, light words on a dark Back",
                              photo(),
                              hex(0x102040),
                              {hex(0xF0F0F0), hex(0x99CCFF), hex(0xFFCC66), hex(0xFF99CC)},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"photo, dark words",
                              photo(),
                              hex(0xFFF8E0),
                              {hex(0x000000), hex(0x0000AA), hex(0x660066), hex(0x990000)},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt},
                    ScrimCase{"at AAA a mid-grey word reads on no scrim",
                              photo(),
                              hex(0x777777),
                              {kBlack, hex(0x777777)},
                              kContrastAAA,
                              std::nullopt,
                              std::size_t{1}},
                    ScrimCase{"black and white words need opposite scrims",
                              photo(),
                              hex(0x777777),
                              {kBlack, kWhite},
                              kContrastAA,
                              std::nullopt,
                              std::nullopt}));

TEST(FitScrim, NamedAsTheWindowShowsIt) {
  EXPECT_EQ(scrimText({ScrimTint::Black, kBlack, 38}), "Scrim: black at 38 %");
  // Back is called by its role, while its colour value stays out of the label.
  EXPECT_EQ(scrimText({ScrimTint::Back, hex(0x102040), 5}), "Scrim: Back's colour at 5 %");
}

TEST(FitScrim, CopiedAsCss) {
  // CSS accepts an image above another image but not a bare colour, so the scrim is written as a
  // gradient between two equal colours.
  EXPECT_EQ(
      scrimBackground(kBlack, 38, U"photo.jpg"),
      "background: linear-gradient(rgb(0 0 0 / 0.38), rgb(0 0 0 / 0.38)), url(\"photo.jpg\");");
  // Full opacity is written as 1, without decimals.
  EXPECT_EQ(
      scrimBackground(kWhite, 100, U"a.png"),
      "background: linear-gradient(rgb(255 255 255 / 1), rgb(255 255 255 / 1)), url(\"a.png\");");
  // Characters that would break the quoted name are escaped. A hex escape such as \E9 needs a
  // space to end it, and the name's own space follows, hence two spaces. The newline becomes \A
  // and a space.
  EXPECT_EQ(scrimBackground(hex(0x102040), 5, U"caf\u00E9 \"x\"\\\n.png"),
            "background: linear-gradient(rgb(16 32 64 / 0.05), rgb(16 32 64 / 0.05)), "
            "url(\"caf\\E9  \\\"x\\\"\\\\\\A .png\");");
  // The background shorthand resets background-color, so the colour has to come after the inserted
  // declaration or it would be lost.
  const std::string css = cssRulesWith(kInitialPalette, "background: none;");
  // Cuts out the first line with its newline. Without any newline the sum wraps to 0, the piece is
  // empty and the test fails.
  EXPECT_EQ(css.substr(0, css.find('\n') + 1),
            "body { color: #000000; background: none; background-color: #FFFFFF; }\n");
}

} // namespace
