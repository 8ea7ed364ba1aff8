/*
 * Checks the search that changes a page's colours as little as possible until they reach their
 * contrast minimums, by comparing it with a slow exhaustive search over the same lightness steps.
 * Each case runs both and compares whether a page was found, whether Back had to move and the
 * total distance; the returned colours are then tested on their own. A second set adds a picture
 * behind the words, with Back held still. The two searches must be given the same step count, or
 * their distances can't be compared.
 */
#include "PageFix.h"

#include "Oklch.h"
#include "Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

using namespace tintwell;

namespace {

// Each cast drops the bits above the low eight: 0x0D1B2A gives 0D, 1B and 2A.
constexpr Rgb hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

// The arguments fill the palette in its storage order, so swapping two here silently tests another
// page.
Palette page(std::uint32_t back, std::uint32_t text, std::uint32_t link, std::uint32_t vlink,
             std::uint32_t alink) {
  return Palette{{hex(back), hex(text), hex(link), hex(vlink), hex(alink)}};
}

// contrastRatio() of two luminances.
double ratioOf(double a, double b) {
  // The lighter one goes on top, so the order of the arguments doesn't matter and the result is at
  // least 1. White on black gives 1.05 / 0.05 = 21, the largest ratio there is.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What a colour may become, as the search is told: itself and its lightness steps.
struct Options {
  std::vector<Rgb> colours;
  std::vector<double> luminance;
  std::vector<double> distance;
  Options(Rgb from, int steps) {
    colours.push_back(from);
    const std::vector<Rgb> moved = lightnessSteps(from, steps);
    colours.insert(colours.end(), moved.begin(), moved.end());
    for (const Rgb c : colours) {
      luminance.push_back(relativeLuminance(c));
      distance.push_back(oklabDistance(from, c));
    }
  }
};

// Every combination of the five colours' options, but that the links, which
// meet no pair with each other, are each chosen alone for every Back and Text.
struct Brute {
  // An infinite distance means that no combination passed.
  bool found = false;
  bool backMoved = false;
  double distance = std::numeric_limits<double>::infinity();
};

// Keeping Back comes before being near: if any page passes on the original Back it is returned,
// even when moving Back a little would give a smaller total. Moved Backs are tried only after that
// fails, and then the work grows with the cube of steps.
Brute bruteForce(const Palette &p, double minimum, int steps) {
  const Options back(p[Slot::Back], steps), text(p[Slot::Text], steps);
  const std::array<Options, 3> links{Options(p[Slot::Link], steps), Options(p[Slot::VLink], steps),
                                     Options(p[Slot::ALink], steps)};
  // The smallest total for one Back, given its luminance yb and the distance db already spent on
  // it. Once Back and Text are fixed the links don't affect each other, so the nearest passing
  // option of each can be added up without trying their combinations.
  const auto bestOn = [&](double yb, double db) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t t = 0; t < text.colours.size(); ++t) {
      if (ratioOf(text.luminance[t], yb) < minimum) continue;
      double d = db + text.distance[t];
      for (const Options &link : links) {
        // Stays infinite when no option of this link passes. The sum then becomes infinite too,
        // and this Text can't win the comparison below.
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t l = 0; l < link.colours.size(); ++l)
          if (ratioOf(link.luminance[l], yb) >= minimum &&
              ratioOf(link.luminance[l], text.luminance[t]) >= kLinkAgainstText)
            nearest = std::min(nearest, link.distance[l]);
        d += nearest;
      }
      best = std::min(best, d);
    }
    return best;
  };
  Brute b;
  b.distance = bestOn(back.luminance[0], 0.0);
  if (b.distance < std::numeric_limits<double>::infinity()) {
    b.found = true;
    return b;
  }
  // Starts at 1 because entry 0, the unmoved Back, has just been tried without success.
  for (std::size_t i = 1; i < back.colours.size(); ++i)
    b.distance = std::min(b.distance, bestOn(back.luminance[i], back.distance[i]));
  b.found = b.backMoved = b.distance < std::numeric_limits<double>::infinity();
  return b;
}

// One page and what should become of it. The expectation is written down as well as computed, so a
// mistake shared by both searches can still show. unmet is compared only when Nothing is expected.
struct FixCase {
  const char *what;
  Palette colours;
  double minimum;
  int steps; // the grid both searches try
  enum Expect { Unchanged, BackStays, BackMoves, Nothing } expect;
  std::optional<ContrastPair> unmet;
};

void PrintTo(const FixCase &c, std::ostream *os) {
  *os << c.what;
}

class FixPage : public testing::TestWithParam<FixCase> {};

TEST_P(FixPage, NearestPassingPageOfTheGrid) {
  const FixCase &c = GetParam();
  const PageFix fix = fixPage(c.colours, c.minimum, c.steps);
  const Brute brute = bruteForce(c.colours, c.minimum, c.steps);

  // Asserted first, because the checks below read the returned colours and compare distances that
  // exist only when a page was found.
  ASSERT_EQ(fix.colours.has_value(), brute.found);
  if (c.expect == FixCase::Nothing) {
    EXPECT_FALSE(fix.colours);
    EXPECT_EQ(fix.unmet, c.unmet);
    return;
  }
  ASSERT_TRUE(fix.colours);
  const Palette &fixed = *fix.colours;
  EXPECT_TRUE(pagePasses(fixed, c.minimum));
  EXPECT_FALSE(fix.unmet);
  // Checked twice: against the exhaustive search, then against what the table says.
  EXPECT_EQ(fix.backMoved, brute.backMoved);
  EXPECT_EQ(fix.backMoved, c.expect == FixCase::BackMoves);
  if (c.expect != FixCase::BackMoves) {
    EXPECT_EQ(fixed[Slot::Back], c.colours[Slot::Back]);
  }
  if (c.expect == FixCase::Unchanged) {
    EXPECT_EQ(fixed, c.colours);
    // Exactly zero, with no tolerance, since no colour was moved.
    EXPECT_EQ(fix.distance, 0.0);
  }

  // Each colour is itself or one of its own lightness steps: the hue holds.
  double distance = 0;
  // Adds up the distances again from the returned colours, so the reported total must belong to
  // this very page and not to another candidate.
  for (const Slot s : kSlots) {
    const std::vector<Rgb> steps = lightnessSteps(c.colours[s], c.steps);
    EXPECT_TRUE(fixed[s] == c.colours[s] ||
                std::find(steps.begin(), steps.end(), fixed[s]) != steps.end())
        << slotName(s);
    distance += oklabDistance(c.colours[s], fixed[s]);
  }
  EXPECT_NEAR(fix.distance, distance, 1e-9);
  // As near as the exhaustive search: never farther, and no nearer page exists.
  EXPECT_NEAR(fix.distance, brute.distance, 1e-9);
}

// The first of the link pairs in pagePairs(), which the cases without a solution expect to be
// named.
const ContrastPair kLinkApart{Slot::Link, Slot::Text, kLinkAgainstText};

// Ratios along a line of luminance multiply, so a link between Back and Text needs 4.5 x 3 =
// 13.5:1 from Back to Text at AA, well inside the 21:1 from white to black. At AAA it is 7 x 3 =
// 21, the whole range: on white with black Text, a link would need a luminance of exactly 0.10. On
// 777777 black reaches only about 4.7:1, so at AA that Back has to move.
INSTANTIATE_TEST_SUITE_P(
    Pages, FixPage,
    testing::Values(FixCase{"the first page on white",
                            kInitialPalette,
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::BackStays,
                            {}},
                    FixCase{"white on black",
                            page(0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF),
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::BackStays,
                            {}},
                    FixCase{"links the colour of Text: Text moves too",
                            page(0xFFFFFF, 0x333333, 0x333333, 0x333333, 0x333333),
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::BackStays,
                            {}},
                    FixCase{"links and Text one grey on black",
                            page(0x000000, 0xCCCCCC, 0xCCCCCC, 0xCCCCCC, 0xCCCCCC),
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::BackStays,
                            {}},
                    FixCase{"dark blue Back",
                            page(0x0D1B2A, 0xE0E0E0, 0x4FC3F7, 0xCE93D8, 0xFFEB3B),
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::BackStays,
                            {}},
                    FixCase{"navy Back moves: Text at 4.5:1 leaves no link 3:1 from it",
                            page(0x1A237E, 0xE0E0E0, 0x4FC3F7, 0xCE93D8, 0xFFEB3B),
                            kContrastAA,
                            60,
                            FixCase::BackMoves,
                            {}},
                    FixCase{"cream Back, pale links",
                            page(0xFFF8DC, 0x5D4037, 0x90CAF9, 0xF48FB1, 0xFFCC80),
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::BackStays,
                            {}},
                    FixCase{"already passing",
                            page(0xFFFFFF, 0x000000, 0xC00000, 0x1565C0, 0x0B6E4F),
                            kContrastAA,
                            kLightnessSteps,
                            FixCase::Unchanged,
                            {}},
                    FixCase{"already passing off the grid",
                            page(0xFFFFFF, 0x000000, 0xA0522D, 0xC00000, 0x1565C0),
                            kContrastAA,
                            40,
                            FixCase::Unchanged,
                            {}},
                    FixCase{"mid-grey Back moves",
                            page(0x777777, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF),
                            kContrastAA,
                            60,
                            FixCase::BackMoves,
                            {}},
                    FixCase{"mid-grey Back, links the colour of Text",
                            page(0x808080, 0x202020, 0x202020, 0x202020, 0x202020),
                            kContrastAA,
                            60,
                            FixCase::BackMoves,
                            {}},
                    FixCase{"teal Back moves",
                            page(0x008080, 0x000000, 0x000080, 0x800000, 0x004000),
                            kContrastAA,
                            60,
                            FixCase::BackMoves,
                            {}},
                    FixCase{"AAA on white: no link both 7:1 and 3:1 from Text", kInitialPalette,
                            kContrastAAA, 60, FixCase::Nothing, kLinkApart},
                    FixCase{"AAA on black", page(0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF),
                            kContrastAAA, 60, FixCase::Nothing, kLinkApart},
                    FixCase{"AAA on mid-grey",
                            page(0x777777, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF), kContrastAAA,
                            60, FixCase::Nothing, kLinkApart}));

// Over a picture as well: each word's candidates only where its lowest ratio
// over the picture reaches the minimum too, Back kept.
struct PictureCase {
  const char *what;
  Palette colours;
  std::vector<Rgb> picture;
  bool passes;
};

void PrintTo(const PictureCase &c, std::ostream *os) {
  *os << c.what;
}

class FixPageOverPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(FixPageOverPicture, NearestThatAlsoReadsOverIt) {
  const PictureCase &c = GetParam();
  // Alpha 255 makes each pixel opaque, so the backdrop shows the same colours that
  // contrastSpread() is given directly below.
  std::vector<Rgba> pixels;
  for (const Rgb px : c.picture)
    pixels.push_back({px.r, px.g, px.b, 255});
  const PictureBackdrop picture(pixels);
  const PageFix fix = fixPage(c.colours, kContrastAA, kLightnessSteps, &picture);
  ASSERT_EQ(fix.colours.has_value(), c.passes);
  // When no page is expected there is nothing further to compare.
  if (!fix.colours) return;
  const Palette &fixed = *fix.colours;
  EXPECT_TRUE(pagePasses(fixed));
  EXPECT_EQ(fixed[Slot::Back], c.colours[Slot::Back]);
  for (const Slot s : kWordSlots)
    EXPECT_GE(contrastSpread(fixed[s], c.picture)->lowest, kContrastAA) << slotName(s);

  // Brute force over the same grid with the same conditions.
  const double yb = relativeLuminance(c.colours[Slot::Back]);
  const auto optionsOf = [&](Slot s) {
    Options o(c.colours[s], kLightnessSteps);
    // Options that fail on Back or over the picture get an infinite distance instead of being
    // removed, which keeps the three lists in step and lets the loops below go without testing
    // these conditions again.
    for (std::size_t i = 0; i < o.colours.size(); ++i)
      if (ratioOf(o.luminance[i], yb) < kContrastAA ||
          contrastSpread(o.colours[i], c.picture)->lowest < kContrastAA)
        o.distance[i] = std::numeric_limits<double>::infinity();
    return o;
  };
  const Options text = optionsOf(Slot::Text);
  const std::array<Options, 3> links{optionsOf(Slot::Link), optionsOf(Slot::VLink),
                                     optionsOf(Slot::ALink)};
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t t = 0; t < text.colours.size(); ++t) {
    // Infinite for a Text that was ruled out, so whatever the links add, its total can't become
    // the best.
    double d = text.distance[t];
    for (const Options &link : links) {
      double nearest = std::numeric_limits<double>::infinity();
      // Only the ratio to Text is left to test; a link ruled out earlier brings its infinite
      // distance and so never lowers nearest.
      for (std::size_t l = 0; l < link.colours.size(); ++l)
        if (ratioOf(link.luminance[l], text.luminance[t]) >= kLinkAgainstText)
          nearest = std::min(nearest, link.distance[l]);
      d += nearest;
    }
    best = std::min(best, d);
  }
  EXPECT_NEAR(fix.distance, best, 1e-9);
}

// Two flat halves of 100 colours each, so both carry the same weight in the picture.
std::vector<Rgb> band(Rgb a, Rgb b) {
  std::vector<Rgb> v(200, a);
  std::fill(v.begin() + 100, v.end(), b);
  return v;
}

// Black on 9A9A9A reaches about 7.5:1, short of the 13.5:1 that a link between them needs, so that
// case has no solution although black Text alone would read well. E8E8E8 leaves enough room, and
// the words only need to be darker than on white.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FixPageOverPicture,
    testing::Values(PictureCase{"light picture on white", kInitialPalette,
                                band(hex(0xF0F0E0), hex(0xD0E0FF)), true},
                    PictureCase{"a light grey band pushes the links darker",
                                page(0xFFFFFF, 0x202020, 0xCC3333, 0x3333CC, 0x339933),
                                band(hex(0xFFFFFF), hex(0xE8E8E8)), true},
                    PictureCase{"a mid-grey band leaves no link apart from Text", kInitialPalette,
                                band(hex(0xFFFFFF), hex(0x9A9A9A)), false},
                    PictureCase{"black and white bands: no word reads on both", kInitialPalette,
                                band(hex(0x000000), hex(0xFFFFFF)), false}));

// The minimum passed in applies to the first four pairs; the links against Text keep their own
// fixed ratio, even at AAA. The order matters because callers may report a failing pair by its
// place.
TEST(FixPage, PairsAreTheWordsOnBackThenTheLinksOnText) {
  const auto pairs = pagePairs(kContrastAAA);
  EXPECT_EQ(pairs[0], (ContrastPair{Slot::Text, Slot::Back, kContrastAAA}));
  EXPECT_EQ(pairs[3], (ContrastPair{Slot::ALink, Slot::Back, kContrastAAA}));
  EXPECT_EQ(pairs[4], kLinkApart);
  EXPECT_EQ(pairs[6], (ContrastPair{Slot::ALink, Slot::Text, kLinkAgainstText}));
}

} // namespace
