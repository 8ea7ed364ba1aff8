/*
 * Checks the texts a palette is written out as: the HTML body tag and style block, and the CSS and
 * list forms for copying. Fixed palettes are compared byte for byte, then seeded random ones test
 * that lengths and positions never depend on the colours and that the digits lead back to the same
 * channels. The oklch() form is tested by parsing it again, since its numbers are not hex digits
 * that can be compared directly.
 */
#include "Output.h"

#include "ColourText.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using namespace tintwell;

namespace {

Palette uniform(std::uint8_t v) {
  Palette p;
  for (std::size_t i = 0; i < kChannelCount; ++i)
    p.setChannel(i, v);
  return p;
}

// Formats the digits separately from the code under test, so that the two can disagree. The buffer
// holds six digits and the closing null.
std::string hex6(Rgb c) {
  char buf[7];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

} // namespace

TEST(BodyTag, InitialColours) {
  EXPECT_EQ(bodyTag(kInitialPalette), "<Body BgColor=\"#FFFFFF\" Text=\"#000000\" Link=\"#FF0000\" "
                                      "VLink=\"#00FF00\" ALink=\"#0000FF\">");
}

TEST(StyleBlock, InitialColoursByteForByte) {
  // Lines are parted by CR LF, with none after the closing tag. ALink's colour is written twice,
  // for active and for hover, and Text comes before Back, the reverse of the body tag.
  EXPECT_EQ(styleBlock(kInitialPalette), "<Style type=\"text/css\">\r\n"
                                         " <!--\r\n"
                                         "  Body,Table {\r\n"
                                         "   color: #000000;\r\n"
                                         "   background-color: #FFFFFF;\r\n"
                                         "  }\r\n"
                                         "\r\n"
                                         "  A:link { color: #FF0000 }\r\n"
                                         "  A:visited { color: #00FF00 }\r\n"
                                         "  A:active { color: #0000FF }\r\n"
                                         "  A:hover { color: #0000FF }\r\n"
                                         " -->\r\n"
                                         "</Style>");
}

TEST(Outputs, AllZeroAndPaddedDigits) {
  EXPECT_EQ(bodyTag(uniform(0)), "<Body BgColor=\"#000000\" Text=\"#000000\" Link=\"#000000\" "
                                 "VLink=\"#000000\" ALink=\"#000000\">");
  // 10 is 0A in hex, so a dropped leading zero would show here.
  const std::string tag = bodyTag(uniform(10));
  EXPECT_EQ(tag, "<Body BgColor=\"#0A0A0A\" Text=\"#0A0A0A\" Link=\"#0A0A0A\" "
                 "VLink=\"#0A0A0A\" ALink=\"#0A0A0A\">");
  // 171 is AB: every colour in both texts must read #ABABAB, never lower case.
  const std::string both = bodyTag(uniform(171)) + styleBlock(uniform(171));
  // The pattern takes lower case and letters past F on purpose: a badly written colour is still
  // found and fails the comparison, rather than merely going missing.
  const std::regex colour("#([0-9A-Za-z]{6})");
  int colours = 0;
  for (auto it = std::sregex_iterator(both.begin(), both.end(), colour);
       it != std::sregex_iterator(); ++it, ++colours)
    EXPECT_EQ((*it)[1], "ABABAB");
  // Five attributes in the tag and six colours in the style block, where ALink stands twice.
  EXPECT_EQ(colours, 5 + 6);
}

TEST(Outputs, ChangingALinkTouchesActiveHoverAndOneAttribute) {
  Palette p = kInitialPalette;
  p[Slot::ALink] = {12, 34, 56};

  const std::string before = styleBlock(kInitialPalette), after = styleBlock(p);
  int changedLines = 0;
  // Both texts can be walked with one index because a colour takes six digits whatever its value,
  // so a change never shifts what follows.
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) {
      // The line runs from just after the last line feed to the next carriage return, which leaves
      // both line-end characters out of the comparison.
      const std::size_t lineStart = after.rfind('\n', i);
      const std::string line = after.substr(lineStart + 1, after.find('\r', i) - lineStart - 1);
      EXPECT_TRUE(line == "  A:active { color: #0C2238 }" || line == "  A:hover { color: #0C2238 }")
          << line;
      ++changedLines;
      // Jumps to the end of the line, since 0000FF and 0C2238 differ in several digits and the
      // line would otherwise be counted once for each.
      i = after.find('\r', i);
    }
  }
  EXPECT_EQ(changedLines, 2);
  EXPECT_EQ(bodyTag(p), "<Body BgColor=\"#FFFFFF\" Text=\"#000000\" Link=\"#FF0000\" "
                        "VLink=\"#00FF00\" ALink=\"#0C2238\">");
}

// Any fifteen channels give texts of fixed length whose colours read back
// to the channels, with the attributes and rules in their fixed places.
TEST(Outputs, RandomPalettesKeepShapeAndRoundTrip) {
  // The fixed seed repeats the same palettes on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261215);
  // Draws int and narrows later, because the standard does not allow the 8-bit types for this
  // distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  const Slot tagOrder[] = {Slot::Back, Slot::Text, Slot::Link, Slot::VLink, Slot::ALink};
  // Where each colour's first digit stands, after the #. The opening <Body BgColor="# is 16
  // characters; six digits, a quote, a space and Text="# add 15 more, giving 31. Renaming an
  // attribute moves all the positions after it.
  const std::size_t tagPos[] = {16, 31, 46, 62, 78};
  // The text just before each colour. The three spaces before "color: #" matter: without them the
  // search could match inside "background-color: #" or one of the link rules.
  const std::pair<Slot, const char *> styleRules[] = {
      {Slot::Text, "   color: #"},          {Slot::Back, "background-color: #"},
      {Slot::Link, "A:link { color: #"},    {Slot::VLink, "A:visited { color: #"},
      {Slot::ALink, "A:active { color: #"}, {Slot::ALink, "A:hover { color: #"}};

  for (int n = 0; n < 5000; ++n) {
    Palette p;
    for (std::size_t i = 0; i < kChannelCount; ++i)
      p.setChannel(i, static_cast<std::uint8_t>(byte(rng)));

    const std::string tag = bodyTag(p), style = styleBlock(p);
    // The lengths are asserted before anything is cut out by position, and a failed ASSERT ends
    // the test at the first bad palette.
    ASSERT_EQ(tag.size(), kBodyTagLength);
    ASSERT_EQ(style.size(), kStyleBlockLength);
    ASSERT_EQ(tag.find_first_of("\r\n"), std::string::npos);
    ASSERT_EQ(style.substr(style.size() - 8), "</Style>");

    Palette back;
    for (std::size_t s = 0; s < 5; ++s) {
      const std::string hex = tag.substr(tagPos[s], 6);
      ASSERT_EQ(hex, hex6(p[tagOrder[s]]));
      // Six digits make one 24-bit number with red on top. Each cast keeps the low eight bits, so
      // 0C2238 gives 0C after a shift by 16, 22 after a shift by 8, and 38 unshifted.
      const auto v = static_cast<ColourValue>(std::stoul(hex, nullptr, 16));
      back[tagOrder[s]] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v)};
    }
    // Comparing the whole palette shows that the five colours of the tag carry all its channels.
    ASSERT_EQ(back, p);
    for (const auto &[slot, rule] : styleRules) {
      const std::size_t at = style.find(rule);
      ASSERT_NE(at, std::string::npos) << rule;
      ASSERT_EQ(style.substr(at + std::string_view(rule).size(), 6), hex6(p[slot])) << rule;
    }
  }
}

// --- the Copy as texts ------------------------------------------------------------

TEST(CopyAs, InitialColoursByteForByte) {
  EXPECT_EQ(cssRules(kInitialPalette), "body { color: #000000; background-color: #FFFFFF; }\n"
                                       "a:link { color: #FF0000; }\n"
                                       "a:visited { color: #00FF00; }\n"
                                       "a:hover { color: #0000FF; }\n"
                                       "a:active { color: #0000FF; }\n");
  // Back comes first here and in the list, while the body rule above begins with Text.
  EXPECT_EQ(cssCustomProperties(kInitialPalette), ":root {\n"
                                                  "  --page-back: #FFFFFF;\n"
                                                  "  --page-text: #000000;\n"
                                                  "  --page-link: #FF0000;\n"
                                                  "  --page-vlink: #00FF00;\n"
                                                  "  --page-alink: #0000FF;\n"
                                                  "}\n");
  EXPECT_EQ(hexList(kInitialPalette), "Back #FFFFFF\n"
                                      "Text #000000\n"
                                      "Link #FF0000\n"
                                      "VLink #00FF00\n"
                                      "ALink #0000FF\n");
}

// Five different colours, so a slot written in the wrong place shows; 10 and
// 171 check the padding and the upper case.
TEST(CopyAs, EachSlotInItsPlace) {
  Palette p;
  p[Slot::Back] = {0x0A, 0x0B, 0x0C};
  p[Slot::Text] = {0xAB, 0xCD, 0xEF};
  p[Slot::Link] = {1, 2, 3};
  p[Slot::VLink] = {0xFE, 0xDC, 0xBA};
  p[Slot::ALink] = {12, 34, 56};
  EXPECT_EQ(cssRules(p), "body { color: #ABCDEF; background-color: #0A0B0C; }\n"
                         "a:link { color: #010203; }\n"
                         "a:visited { color: #FEDCBA; }\n"
                         "a:hover { color: #0C2238; }\n"
                         "a:active { color: #0C2238; }\n");
  EXPECT_EQ(cssCustomProperties(p), ":root {\n"
                                    "  --page-back: #0A0B0C;\n"
                                    "  --page-text: #ABCDEF;\n"
                                    "  --page-link: #010203;\n"
                                    "  --page-vlink: #FEDCBA;\n"
                                    "  --page-alink: #0C2238;\n"
                                    "}\n");
  EXPECT_EQ(hexList(p), "Back #0A0B0C\n"
                        "Text #ABCDEF\n"
                        "Link #010203\n"
                        "VLink #FEDCBA\n"
                        "ALink #0C2238\n");
}

TEST(CopyAs, FixedLengthsAndLineFeedsOnly) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 1000; ++n) {
    Palette p;
    for (std::size_t i = 0; i < kChannelCount; ++i)
      p.setChannel(i, static_cast<std::uint8_t>(byte(rng)));
    // Each text is paired with its promised length, so the same three checks serve all of them.
    // Unlike the style block, these end their lines with a bare line feed and have one after the
    // last line too.
    for (const auto &[text, length] :
         {std::pair{cssRules(p), kCssRulesLength},
          std::pair{cssCustomProperties(p), kCssCustomPropertiesLength},
          std::pair{hexList(p), kHexListLength}}) {
      ASSERT_EQ(text.size(), length) << text;
      ASSERT_EQ(text.find('\r'), std::string::npos);
      ASSERT_EQ(text.back(), '\n');
    }
  }
}

namespace {

// Each colour's oklch() line, read back.
tintwell::Rgb oklchReadBack(tintwell::Rgb c) {
  tintwell::Palette p;
  p[tintwell::Slot::Back] = c;
  const std::string css = tintwell::cssOklchProperties(p);
  const std::size_t from = css.find("oklch(");
  // The length runs up to and including the closing bracket, which the parser needs to see a
  // complete colour.
  const auto got = tintwell::parseColour(css.substr(from, css.find(')', from) + 1 - from));
  // A line that can't be read comes back as 010203, which is not a grey, so the grey loop reports
  // it as a mismatch.
  return got ? *got : tintwell::Rgb{1, 2, 3};
}

} // namespace

// oklch() output reads back as the same 8-bit colour: every grey, and a
// million colours drawn with a fixed seed.
TEST(CopyAsOklch, ReadsBackAsTheSameColour) {
  using tintwell::Rgb;
  for (int v = 0; v < 256; ++v) {
    const Rgb grey{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                   static_cast<std::uint8_t>(v)};
    ASSERT_EQ(tintwell::webColour(oklchReadBack(grey)), tintwell::webColour(grey));
  }
  std::mt19937 random(22);
  // One draw covers all three channels, so each of the 16,777,216 colours is equally likely.
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
  for (int i = 0; i < 1000000; ++i) {
    const std::uint32_t v = colour(random);
    const Rgb c{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v)};
    ASSERT_EQ(tintwell::webColour(oklchReadBack(c)), tintwell::webColour(c));
  }
}
