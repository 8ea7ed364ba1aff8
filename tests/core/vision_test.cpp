/*
 * Checks the colours simulateVision() gives for each kind of colour vision, and the contrast
 * between a link and Text as seen with them. Two tables hold the expected figures, one of single
 * colours and one of pairs with the lowest ratio among the dichromats. Two further tests check
 * rules instead of examples: greys stay as they are under each vision, and achromatopsia keeps a
 * colour's luminance. Colours are written as RRGGBB numbers and pass through hex() on their way
 * in.
 */
#include "Contrast.h"
#include "Vision.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>
#include <string>

using namespace tintwell;

namespace {

constexpr Rgb hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

// Colours as a viewer with each deficiency sees them, worked out by hand from
// the published full-severity matrices in linear sRGB. Applying the matrices
// to the gamma-encoded values instead gives visibly different colours (red
// for a protanope would come out 271D00).
struct SimCase {
  std::uint32_t colour;
  Vision vision;
  std::uint32_t seen;
};

// The width applies only to the next value written, so it stands right before the colour. Together
// with the zero fill it prints 0000FF and not FF.
void PrintTo(const SimCase &c, std::ostream *os) {
  *os << std::hex << std::uppercase << std::setfill('0') << std::setw(6) << c.colour << " "
      << visionName(c.vision);
}

class Simulation : public testing::TestWithParam<SimCase> {};

TEST_P(Simulation, MatchesReference) {
  EXPECT_EQ(simulateVision(hex(GetParam().colour), GetParam().vision), hex(GetParam().seen));
}

// For achromatopsia the figures can be checked by hand: red has a linear luminance of 0.2126,
// which encodes to about 127, or 7F.
INSTANTIATE_TEST_SUITE_P(Colours, Simulation,
                         testing::Values(SimCase{0xFF0000, Vision::Protanopia, 0x6D5F00},
                                         SimCase{0x00FF00, Vision::Protanopia, 0xFFE500},
                                         SimCase{0x0000FF, Vision::Protanopia, 0x0059FF},
                                         SimCase{0xFF0000, Vision::Deuteranopia, 0xA39000},
                                         SimCase{0x00FF00, Vision::Deuteranopia, 0xEFD63A},
                                         SimCase{0xFF8000, Vision::Deuteranopia, 0xC4AE00},
                                         SimCase{0x0000FF, Vision::Tritanopia, 0x006B96},
                                         SimCase{0x00FF00, Vision::Tritanopia, 0x00F7D9},
                                         SimCase{0x800080, Vision::Tritanopia, 0x842149},
                                         SimCase{0xFF0000, Vision::Achromatopsia, 0x7F7F7F},
                                         SimCase{0x0000FF, Vision::Achromatopsia, 0x4C4C4C},
                                         SimCase{0x123456, Vision::Normal, 0x123456}));

class EveryVision : public testing::TestWithParam<Vision> {};

TEST_P(EveryVision, LeavesGreysAlone) {
  // Counts in an int, because an eight-bit counter would wrap from 255 to 0 and the loop would not
  // end.
  for (int v = 0; v < 256; ++v) {
    const auto g = static_cast<std::uint8_t>(v);
    ASSERT_EQ(simulateVision({g, g, g}, GetParam()), (Rgb{g, g, g})) << v;
  }
}

// A test name may not contain spaces, so only the first word of the vision's name is used. The
// first words therefore have to differ.
INSTANTIATE_TEST_SUITE_P(All, EveryVision, testing::ValuesIn(kVisions), [](const auto &info) {
  std::string name(visionName(info.param));
  return name.substr(0, name.find(' '));
});

// A link against Text as the three dichromats see both: the lowest ratio
// and whose it is, against figures worked out from the same matrices.
struct SeenCase {
  // Text comes first here, but the functions under test are called with the link first.
  std::uint32_t text, link;
  double normal; // contrastRatio()
  Vision lowestVision;
  double lowest;
  const char *what;
};

void PrintTo(const SeenCase &c, std::ostream *os) {
  *os << c.what;
}

class SeenApart : public testing::TestWithParam<SeenCase> {};

TEST_P(SeenApart, LowestOfTheThree) {
  const SeenCase &c = GetParam();
  // The table gives two decimals, so half of the last digit is allowed.
  EXPECT_NEAR(contrastSeenWith(hex(c.link), hex(c.text), Vision::Normal), c.normal, 0.005);
  const SeenContrast seen = lowestContrastSeen(hex(c.link), hex(c.text));
  // A grey on itself gives 1.0 for all three. The table expects Protanopia there, so a tie has to
  // go to it.
  EXPECT_EQ(seen.vision, c.lowestVision);
  EXPECT_NEAR(seen.ratio, c.lowest, 0.01);
  // Shows that the reported ratio really is the minimum, whatever the table says.
  for (const Vision v : kDichromacies)
    EXPECT_GE(contrastSeenWith(hex(c.link), hex(c.text), v), seen.ratio);
}

// The lowest dichromat ratio can exceed the normal one: blue on black is 2.44 with normal vision
// but at least 3.06 for the three.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SeenApart,
    testing::Values(
        SeenCase{0x000000, 0xC00000, 3.24, Vision::Protanopia, 2.19,
                 "dark red on black: apart, but not for a protanope"},
        SeenCase{0x000000, 0xFF0000, 5.25, Vision::Protanopia, 3.29, "red on black: apart for all"},
        SeenCase{0x000000, 0x0000FF, 2.44, Vision::Deuteranopia, 3.06,
                 "blue on black: apart only for dichromats"},
        SeenCase{0x333333, 0x333333, 1.0, Vision::Protanopia, 1.0, "a grey on itself"}));

TEST(Achromatopsia, GreyOfTheSameLuminance) {
  // Steps of 17 reach both 0 and 255, which gives 16 values a channel and 4096 colours.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        const Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                    static_cast<std::uint8_t>(b)};
        const Rgb seen = simulateVision(c, Vision::Achromatopsia);
        ASSERT_TRUE(seen.r == seen.g && seen.g == seen.b);
        // Rounding to 8 bits moves the luminance by at most half a step.
        ASSERT_LT(contrastRatio(c, seen), 1.02) << r << ' ' << g << ' ' << b;
      }
}

} // namespace
