/*
 * Checks the conversion between 8-bit sRGB and OKLCH in both directions. toOklch() is first held
 * against known coordinates, and the later tests then use it to measure what fromOklch() returns,
 * both for colours sRGB has and for ones it lacks.
 */
#include "Oklch.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tintwell;

namespace {

// Published OKLCH coordinates of the sRGB primaries and of black and white.
struct OklchCase {
  Rgb colour;
  double l, c, h;
  const char *what;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const OklchCase &c, std::ostream *os) {
  *os << c.what;
}

class OklchOf : public testing::TestWithParam<OklchCase> {};

TEST_P(OklchOf, MatchesPublishedValues) {
  const OklchCase &c = GetParam();
  const Oklch o = toOklch(c.colour);
  EXPECT_NEAR(o.l, c.l, 1e-4);
  EXPECT_NEAR(o.c, c.c, 1e-4);
  // White and black have no chroma, so their hue means nothing and isn't compared.
  if (c.c > 0) {
    EXPECT_NEAR(o.h, c.h, 1e-2);
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, OklchOf,
                         testing::Values(OklchCase{{255, 255, 255}, 1.0, 0.0, 0.0, "white"},
                                         OklchCase{{0, 0, 0}, 0.0, 0.0, 0.0, "black"},
                                         OklchCase{{255, 0, 0}, 0.62796, 0.25768, 29.234, "red"},
                                         OklchCase{{0, 255, 0}, 0.86644, 0.29483, 142.495, "lime"},
                                         OklchCase{
                                             {0, 0, 255}, 0.45201, 0.31321, 264.052, "blue"}));

TEST(Oklch, RoundTripsEverySrgbColourOnACoarseGrid) {
  // 255 is 17 times 15, so the grid includes both ends of each channel: 18 values, 5,832 colours.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                    static_cast<std::uint8_t>(b)};
        ASSERT_EQ(fromOklch(toOklch(c)), c) << r << ' ' << g << ' ' << b;
      }
}

TEST(Oklch, OutOfGammutKeepsLightnessAndHue) {
  // Red's chroma at a lightness where sRGB has no such red: the chroma gives way.
  for (const double l : {0.2, 0.4, 0.8, 0.95}) {
    const Oklch asked{l, 0.26, 29.234};
    const Oklch got = toOklch(fromOklch(asked));
    EXPECT_NEAR(got.l, l, 0.01) << l;
    EXPECT_LT(got.c, asked.c) << l;
    EXPECT_LT(hueDistance(got.h, asked.h), 2.0) << l;
  }
  // Lightness beyond either end gives plain white or black, whatever the chroma.
  EXPECT_EQ(fromOklch({1.2, 0.3, 100}), (Rgb{255, 255, 255}));
  EXPECT_EQ(fromOklch({-0.1, 0.3, 100}), (Rgb{0, 0, 0}));
}

TEST(Oklch, HueDistanceWrapsAround) {
  // The direct gap is 340 degrees; the shorter way round is 360 - 340 = 20.
  EXPECT_DOUBLE_EQ(hueDistance(350, 10), 20);
  EXPECT_DOUBLE_EQ(hueDistance(10, 350), 20);
  EXPECT_DOUBLE_EQ(hueDistance(0, 180), 180);
  EXPECT_DOUBLE_EQ(hueDistance(90, 90), 0);
}

} // namespace
