/*
 * Gives colour texts to two readers and compares the results: parseColour, which yields a plain
 * colour or nothing, and readColour, which also tells the alpha, whether the colour was mapped
 * into sRGB and why a text was refused. Each reader has a table type and one parameterised test,
 * and both the expected and the found colour go through webColour, so a failure shows two hex
 * strings. The tables also show where the readers part: a colour that is not opaque, such as
 * transparent, is refused by the first and read with its alpha by the second. A last test gives
 * parseColour very long, deeply nested and NUL-bearing text.
 */
#include "ColourText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace tintwell;

namespace {

struct ParseCase {
  // A C string, so a text with a NUL inside cannot be a row; those are built as std::string in
  // HostileTextIsRefused.
  const char *text;
  std::optional<std::uint32_t> rrggbb; // nothing: refused
};

// GoogleTest finds this through the argument's namespace and prints the row with it; otherwise the
// struct would show as raw bytes. It has to stay in the same namespace as ParseCase.
void PrintTo(const ParseCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

class ParseColour : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseColour, ReadsOrRefuses) {
  const ParseCase &c = GetParam();
  const auto got = parseColour(c.text);
  if (!c.rrggbb) {
    // The message is evaluated only when the expectation fails, which is just when got holds a
    // colour to dereference.
    EXPECT_FALSE(got.has_value()) << webColour(*got);
    return;
  }
  // An ASSERT leaves the test at once, so the dereference below is not reached with an empty
  // result.
  ASSERT_TRUE(got.has_value());
  const std::uint32_t v = *c.rrggbb;
  // Each cast keeps the low byte of its shift: for 0xFF8800 the shifts give 0xFF, then 0xFF88 cut
  // to 0x88, then 0x00.
  EXPECT_EQ(webColour(*got),
            webColour({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v)}));
}

// A short form doubles each digit, so #F80 is FF 88 00. Blanks around the text are skipped, blanks
// inside it are not. Four or eight digits carry alpha at the end, and #FFFF and #FF0000FF give
// colours because theirs is full.
INSTANTIATE_TEST_SUITE_P(
    Hex, ParseColour,
    testing::Values(ParseCase{"#FFF", 0xFFFFFF}, ParseCase{"#fff", 0xFFFFFF},
                    ParseCase{"#F80", 0xFF8800}, ParseCase{"#ff8800", 0xFF8800},
                    ParseCase{"#0A0b0C", 0x0A0B0C}, ParseCase{"  #123456\n", 0x123456},
                    ParseCase{"\t#123456\r\n", 0x123456},
                    // read; parseColour takes opaque colours only
                    // refused
                    ParseCase{"#", std::nullopt}, ParseCase{"#FF", std::nullopt},
                    ParseCase{"#FFFF", 0xFFFFFF}, ParseCase{"#FFFFF", std::nullopt},
                    ParseCase{"#FF0000FF", 0xFF0000}, ParseCase{"#1234567", std::nullopt},
                    ParseCase{"#GGGGGG", std::nullopt}, ParseCase{"FF0000", std::nullopt},
                    ParseCase{"# FF0000", std::nullopt}, ParseCase{"#FF0000;", std::nullopt},
                    ParseCase{"##FF0000", std::nullopt}, ParseCase{"#FF 00 00", std::nullopt}));

// Percentages are taken of 255 and rounded to nearest: 50% is 127.5 and gives 128 = 0x80, 12.5% is
// 31.875 and gives 32 = 0x20. With blanks between them numbers and percentages may mix, with
// commas they may not, so rgb(255 50% 0) is read and rgb(255, 50%, 0) refused. An alpha is
// accepted only when it is 1, and none counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Rgb, ParseColour,
    testing::Values(
        ParseCase{"rgb(255, 136, 0)", 0xFF8800}, ParseCase{"rgb(255,136,0)", 0xFF8800},
        ParseCase{"rgb(255 136 0)", 0xFF8800}, ParseCase{"RGB( 255 ,136 , 0 )", 0xFF8800},
        ParseCase{"rgb(\t255\n136  0)", 0xFF8800}, ParseCase{"rgba(255, 136, 0)", 0xFF8800},
        ParseCase{"rgb(100%, 50%, 0%)", 0xFF8000}, ParseCase{"rgb(100% 50% 0%)", 0xFF8000},
        ParseCase{"rgb(255 50% 0)", 0xFF8000}, ParseCase{"rgb(127.5, 0.4, 0.5)", 0x800001},
        ParseCase{"rgb(.5, +1, 1e2)", 0x010164}, ParseCase{"rgb(12.5%, 0%, 0%)", 0x200000},
        // clamped, as CSS does
        ParseCase{"rgb(256, 0, 0)", 0xFF0000}, ParseCase{"rgb(-1, 300, 1000000)", 0x00FFFF},
        ParseCase{"rgb(120%, -5%, 0%)", 0xFF0000},
        ParseCase{"rgb(1e999, 1e-999, -1e999)", 0xFF0000},
        ParseCase{"rgb(99999999999999999999999, 0, 0)", 0xFF0000},
        // refused
        ParseCase{"rgb(255, 0)", std::nullopt}, ParseCase{"rgb()", std::nullopt},
        ParseCase{"rgb(255, 0, 0, 1)", 0xFF0000}, ParseCase{"rgba(255, 0, 0, 0.5)", std::nullopt},
        ParseCase{"rgb(255 0 0 / 1)", 0xFF0000}, ParseCase{"rgb(255 0 0 / 50%)", std::nullopt},
        ParseCase{"rgb(255, 50%, 0)", std::nullopt}, ParseCase{"rgb(255 0, 0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0,)", std::nullopt}, ParseCase{"rgb(255,,0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0", std::nullopt}, ParseCase{"rgb (255, 0, 0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0);", std::nullopt}, ParseCase{"rgb(255, 0, 0))", std::nullopt},
        ParseCase{"rgb(1., 0, 0)", std::nullopt}, ParseCase{"rgb(1e, 0, 0)", std::nullopt},
        ParseCase{"rgb(0x10, 0, 0)", std::nullopt}, ParseCase{"rgb(%, 0, 0)", std::nullopt},
        ParseCase{"rgb(10%%, 0, 0)", std::nullopt}, ParseCase{"rgb(none 0 0)", 0x000000},
        ParseCase{"rgb(255px, 0, 0)", std::nullopt}, ParseCase{"hsl(0, 100%, 50%)", 0xFF0000},
        ParseCase{"color: #FF0000", std::nullopt}));

// A name has to match as a whole, in any case of letters, so reds and re are both refused. In the
// last row the bytes C3 A9 stand where the e of red would be; the literal is split because the d
// is a hex digit and would join the escape \xA9.
INSTANTIATE_TEST_SUITE_P(
    Names, ParseColour,
    testing::Values(ParseCase{"teal", 0x008080}, ParseCase{"Teal", 0x008080},
                    ParseCase{"REBECCAPURPLE", 0x663399}, ParseCase{"aliceblue", 0xF0F8FF},
                    ParseCase{"yellowgreen", 0x9ACD32}, ParseCase{"lightgoldenrodyellow", 0xFAFAD2},
                    ParseCase{"grey", 0x808080}, ParseCase{"gray", 0x808080},
                    ParseCase{"darkslategrey", 0x2F4F4F}, ParseCase{" white\n", 0xFFFFFF},
                    // refused
                    ParseCase{"", std::nullopt}, ParseCase{"   \n", std::nullopt},
                    ParseCase{"transparent", std::nullopt}, ParseCase{"currentcolor", std::nullopt},
                    ParseCase{"Canvas", std::nullopt}, ParseCase{"light blue", std::nullopt},
                    ParseCase{"reds", std::nullopt}, ParseCase{"re", std::nullopt},
                    ParseCase{"red;", std::nullopt},
                    ParseCase{"zzzzzzzzzzzzzzzzzzzzzzzzzz", std::nullopt},
                    ParseCase{"r\xC3\xA9"
                              "d",
                              std::nullopt}));

// What Paste colour tells the user: alpha, whether the colour was mapped into
// sRGB, and why a text was refused.
struct ReadCase {
  const char *text;
  std::optional<std::uint32_t> rrggbb; // nothing: refused
  // The defaults describe an opaque colour inside sRGB, so a row spells out alpha and mapped only
  // when it differs or has to reach the field after them.
  double alpha = 1;
  bool mapped = false;
  // Compared only when rrggbb is empty; a row that gives a colour leaves it unread.
  ColourRefusal refusal = ColourRefusal::NotAColour;
};

void PrintTo(const ReadCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

class ReadColourText : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadColourText, TellsWhatItFound) {
  const ReadCase &c = GetParam();
  const ColourReading got = readColour(c.text);
  if (!c.rrggbb) {
    ASSERT_FALSE(got.colour.has_value()) << webColour(got.colour->rgb);
    EXPECT_EQ(got.refusal, c.refusal);
    return;
  }
  ASSERT_TRUE(got.colour.has_value());
  const std::uint32_t v = *c.rrggbb;
  EXPECT_EQ(webColour(got.colour->rgb),
            webColour({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v)}));
  // The margin is less than one 8-bit step of alpha, 1 / 255 or about 0.0039, so an alpha one step
  // off fails.
  EXPECT_NEAR(got.colour->alpha, c.alpha, 0.002);
  EXPECT_EQ(got.colour->mapped, c.mapped);
}

// In color-mix a single share leaves the rest to the other colour: red 25% gives 63.75 red and
// 191.25 blue, rounded to 0x40 and 0xBF. Shares of 20% and 20% are scaled to halves, and their sum
// becomes the alpha, 0.4; two shares of 0% give alpha 0. The longer way round from red to red is a
// full circle, so its middle is the opposite hue. In the relative form r is 0, so calc(r + 16) is
// 0x10.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadColourText,
    testing::Values(
        // The same dark red in the forms of CSS Color 4's own examples.
        ReadCase{"lab(29.2345% 39.3825 20.0664)", 0x7D2329},
        ReadCase{"lch(29.2345% 44.2 27)", 0x7D2329},
        ReadCase{"oklab(40.101% 0.1147 0.0453)", 0x7D2329},
        ReadCase{"oklch(40.101% 0.12332 21.555)", 0x7D2329},
        ReadCase{"color(srgb 0.4902 0.1373 0.1608)", 0x7D2329},
        ReadCase{"hsl(120 50% 50%)", 0x40BF40}, ReadCase{"hwb(120 25% 25%)", 0x40BF40},
        ReadCase{"oklch(from #0060df l c h)", 0x0060DF},
        ReadCase{"rgb(from #0060df calc(r + 16) g b / 50%)", 0x1060DF, 0.5},
        ReadCase{"color-mix(in srgb, red, blue)", 0x800080},
        ReadCase{"color-mix(in srgb, red 25%, blue)", 0x4000BF},
        ReadCase{"color-mix(in srgb, red 20%, blue 20%)", 0x800080, 0.4},
        ReadCase{"color-mix(in oklch longer hue, red, red)", 0x009CB2, 1, true},
        // sRGB's own corners and an 8-bit step stay put; beyond them is mapped.
        ReadCase{"color(display-p3 1 1 1)", 0xFFFFFF}, ReadCase{"color(xyz 0 0 0)", 0x000000},
        ReadCase{"color(srgb 1.00005 0 0)", 0xFF0000},
        ReadCase{"color(display-p3 1 0 0)", 0xFF0B0C, 1, true},
        ReadCase{"oklch(0.7 0.3 30)", 0xFF5843, 1, true},
        ReadCase{"oklch(1.2 0.3 30)", 0xFFFFFF, 1, true},
        ReadCase{"oklch(0 0.3 30)", 0x000000, 1, true},
        ReadCase{"#FF000080", 0xFF0000, 128.0 / 255}, ReadCase{"transparent", 0x000000, 0},
        ReadCase{"/* a comment */ Red", 0xFF0000},
        // refused, and why
        ReadCase{"currentColor", std::nullopt, 1, false, ColourRefusal::CurrentColour},
        ReadCase{"LinkText", std::nullopt, 1, false, ColourRefusal::SystemColour},
        ReadCase{"var(--brand)", std::nullopt, 1, false, ColourRefusal::NeedsDocument},
        ReadCase{"oklch(from var(--brand) l c h)", std::nullopt, 1, false,
                 ColourRefusal::NeedsDocument},
        ReadCase{"light-dark(white, black)", std::nullopt, 1, false, ColourRefusal::NeedsDocument},
        ReadCase{"rgb(calc(1em) 0 0)", std::nullopt, 1, false, ColourRefusal::NeedsDocument},
        ReadCase{"color: red", std::nullopt}, ReadCase{"'red'", std::nullopt},
        ReadCase{"rgb(1 2 3 / 1deg)", std::nullopt}, ReadCase{"hsl(1turn, 50, 50%)", std::nullopt},
        ReadCase{"color-mix(in srgb, red 0%, blue 0%)", 0x800080, 0},
        ReadCase{"color-mix(in srgb, red 120%, blue)", std::nullopt},
        ReadCase{"color-mix(in srgb longer hue, red, blue)", std::nullopt},
        ReadCase{"red /* unclosed", std::nullopt}));

// Pasted text can be anything: long runs, stray bytes, a NUL in the middle.
TEST(ParseColourText, HostileTextIsRefused) {
  EXPECT_FALSE(parseColour(std::string(1 << 20, '#')));
  // A single channel is no colour whatever its length; the last check shows that thousands of
  // digits are read when all three channels are there.
  EXPECT_FALSE(parseColour("rgb(" + std::string(1 << 20, '1') + ")"));
  EXPECT_FALSE(parseColour("rgb(" + std::string(1 << 16, ',') + ")"));
  // The explicit lengths keep the NUL in the text. Built from the bare literal, the second string
  // would be #FFF, which is a colour.
  EXPECT_FALSE(parseColour(std::string("re\0d", 4)));
  EXPECT_FALSE(parseColour(std::string("#FFF\0", 5)));
  // Deep nesting is refused, not followed down.
  std::string deep;
  // Ten thousand levels and no closing bracket: a reader that recursed once per level without a
  // limit could run out of stack here.
  for (int i = 0; i < 10000; ++i)
    deep += "color-mix(in srgb, red, ";
  EXPECT_FALSE(parseColour(deep));
  EXPECT_FALSE(parseColour("rgb(" + std::string(100000, '(') + "1" + ")"));
  EXPECT_FALSE(parseColour("calc(" + std::string(1 << 16, '-') + ")"));
  // A huge number is still a number: clamped like any other.
  EXPECT_EQ(parseColour("rgb(" + std::string(5000, '9') + ", 0, 0)"), (Rgb{255, 0, 0}));
}

} // namespace
