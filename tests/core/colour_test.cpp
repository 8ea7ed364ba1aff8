/*
 * Checks the colour core against literal tables: which characters the key filter lets through, how
 * finished text becomes a channel number, how an Rgb converts to its packed and hex forms, and how
 * the slots and the palette are laid out. Each table type has one parameterised fixture whose test
 * body runs once per row, and plain tests loop over whole ranges. The conversion rows are read in
 * both directions, so a row fails when either function disagrees with it. No state passes from one
 * test to another.
 */
#include "Colour.h"

#include <gtest/gtest.h>

#include <string>

using namespace tintwell;

// --- key filter -------------------------------------------------------------

struct KeyCase {
  // A full code point, so control codes can be given as plain numbers and digits outside ASCII fit
  // in one value.
  char32_t ch;
  KeyVerdict verdict;
  // Shown when a row fails, since several of the characters have no visible form.
  const char *what;
};

class KeyFilter : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyFilter, Verdict) {
  EXPECT_EQ(filterKey(GetParam().ch), GetParam().verdict) << GetParam().what;
}

// Both neighbours of the digits are rows: '/' is 0x2F, one below '0', and ':' is 0x3A, one above
// '9', so a range check that is off by one fails. Enter is 13 alone; 10 is rejected. The last two
// rows are digits in Unicode but not in ASCII, which rules out a broader digit test.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFilter,
    testing::Values(
        KeyCase{U'0', KeyVerdict::Pass, "0"}, KeyCase{U'5', KeyVerdict::Pass, "5"},
        KeyCase{U'9', KeyVerdict::Pass, "9"}, KeyCase{8, KeyVerdict::Pass, "backspace"},
        KeyCase{27, KeyVerdict::Pass, "escape"}, KeyCase{13, KeyVerdict::MoveOn, "enter"},
        KeyCase{10, KeyVerdict::Reject, "line feed"}, KeyCase{U'a', KeyVerdict::Reject, "letter"},
        KeyCase{U'-', KeyVerdict::Reject, "minus"}, KeyCase{U' ', KeyVerdict::Reject, "space"},
        KeyCase{U'/', KeyVerdict::Reject, "just below 0"},
        KeyCase{U':', KeyVerdict::Reject, "just above 9"},
        KeyCase{22, KeyVerdict::Reject, "ctrl+v"}, KeyCase{3, KeyVerdict::Reject, "ctrl+c"},
        KeyCase{0, KeyVerdict::Reject, "nul"}, KeyCase{127, KeyVerdict::Reject, "delete char"},
        KeyCase{U'\uFF15', KeyVerdict::Reject, "full-width 5"},
        KeyCase{U'\u0665', KeyVerdict::Reject, "arabic-indic 5"}));

TEST(KeyFilterMessage, IsExactText) {
  EXPECT_EQ(kKeyErrorCaption, "Input Error");
  // The last character is the full-width exclamation mark U+FF01.
  EXPECT_EQ(kKeyErrorText, "Input \"0-9\" only\uFF01");
}

// --- commit rule --------------------------------------------------------------

struct CommitCase {
  std::string in;
  // Nothing means the text is refused. A number out of range is not refused but clamped to 0 or
  // 255.
  std::optional<std::string> out;
};

class CommitRule : public testing::TestWithParam<CommitCase> {};

TEST_P(CommitRule, NormalisesText) {
  EXPECT_EQ(commitText(GetParam().in), GetParam().out) << "input: \"" << GetParam().in << '"';
}

// Empty text counts as 0 and leading zeros go. 18446744073709551617 is 2^64 + 1, which would wrap
// to 1 in a 64-bit sum and pass for a small number, so reading has to saturate. Ten thousand zeros
// before 42 still give 42: length alone must not decide that a number is too large.
INSTANTIATE_TEST_SUITE_P(TypedDigits, CommitRule,
                         testing::Values(CommitCase{"", "0"}, CommitCase{"0", "0"},
                                         CommitCase{"000", "0"}, CommitCase{"7", "7"},
                                         CommitCase{"007", "7"}, CommitCase{"00012", "12"},
                                         CommitCase{"255", "255"}, CommitCase{"0255", "255"},
                                         CommitCase{"256", "255"}, CommitCase{"300", "255"},
                                         CommitCase{"99999999999", "255"},
                                         CommitCase{"18446744073709551617", "255"},
                                         CommitCase{std::string(10000, '9'), "255"},
                                         CommitCase{std::string(10000, '0') + "42", "42"}));

// Minus clamps to 0 in hex as well, so -$10 gives 0. $100 is 256 and clamps to 255, while 0x1F is
// 16 + 15 = 31.
INSTANTIATE_TEST_SUITE_P(
    PastedForms, CommitRule,
    testing::Values(CommitCase{" 12", "12"}, CommitCase{"\t12", "12"}, CommitCase{"+12", "12"},
                    CommitCase{"-12", "0"}, CommitCase{"-0", "0"}, CommitCase{"-99999999999", "0"},
                    CommitCase{"$FF", "255"}, CommitCase{"$ff", "255"}, CommitCase{"$100", "255"},
                    CommitCase{"0x1F", "31"}, CommitCase{"0X1f", "31"}, CommitCase{"-$10", "0"},
                    CommitCase{"+0x10", "16"}, CommitCase{"0x" + std::string(5000, 'F'), "255"}));

// A blank may lead but not trail, and a sign or prefix needs a digit after it. The row with a NUL
// passes its length, 3, because a string built from the bare literal would end at the NUL; the
// literal is split so that the 2 does not join \0 as an octal escape. The last row is the
// full-width 5 in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    NotANumber, CommitRule,
    testing::Values(CommitCase{"abc", std::nullopt}, CommitCase{"12a", std::nullopt},
                    CommitCase{"12 ", std::nullopt}, CommitCase{" ", std::nullopt},
                    CommitCase{"+", std::nullopt}, CommitCase{"-", std::nullopt},
                    CommitCase{"$", std::nullopt}, CommitCase{"0x", std::nullopt},
                    CommitCase{"1.5", std::nullopt}, CommitCase{"$G", std::nullopt},
                    CommitCase{"FF", std::nullopt}, CommitCase{"--1", std::nullopt},
                    CommitCase{std::string("1\0"
                                           "2",
                                           3),
                               std::nullopt},
                    CommitCase{"\xEF\xBC\x95", std::nullopt}));

TEST(ChannelValue, ReadsWhatCommitWrites) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int v = 0; v <= 255; ++v) {
    const std::string text = std::to_string(v);
    ASSERT_EQ(channelValue(text), v);
    // Text that is already in its final form must come through unchanged, so committing twice is
    // the same as committing once.
    ASSERT_EQ(commitText(text), text);
  }
}

// --- conversions ----------------------------------------------------------------

struct ConversionCase {
  Rgb rgb;
  // Packed with red in the lowest byte, the reverse of the web text: {10, 11, 12} is 0x000C0B0A
  // here and 0A0B0C there.
  ColourValue value;
  const char *web;
};

class Conversions : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, AgreeBothWays) {
  const auto &c = GetParam();
  EXPECT_EQ(toColourValue(c.rgb), c.value);
  EXPECT_EQ(webColour(c.rgb), c.web);
  EXPECT_EQ(fromColourValue(c.value), c.rgb);
}

// White and black pass with the channels in any order. Pure red and pure blue catch swapped ends,
// and the rows with three different channels also catch a misplaced green.
INSTANTIATE_TEST_SUITE_P(Table, Conversions,
                         testing::Values(ConversionCase{{255, 255, 255}, 0x00FFFFFF, "FFFFFF"},
                                         ConversionCase{{0, 0, 0}, 0, "000000"},
                                         ConversionCase{{255, 0, 0}, 0x000000FF, "FF0000"},
                                         ConversionCase{{0, 0, 255}, 0x00FF0000, "0000FF"},
                                         ConversionCase{{10, 11, 12}, 0x000C0B0A, "0A0B0C"},
                                         ConversionCase{{32, 64, 128}, 0x00804020, "204080"},
                                         ConversionCase{{12, 34, 56}, 0x0038220C, "0C2238"}));

TEST(Conversions, TopByteIsIgnored) {
  // The lower bytes are those of the 0x00804020 row: 0x20, 0x40 and 0x80 are 32, 64 and 128.
  EXPECT_EQ(fromColourValue(0xFF804020), (Rgb{32, 64, 128}));
}

TEST(Conversions, EveryChannelValueIsTwoUppercaseDigits) {
  for (int v = 0; v <= 255; ++v) {
    const auto u = static_cast<std::uint8_t>(v);
    const std::string web = webColour({u, u, u});
    // Two digits and the closing NUL.
    char expect[3];
    std::snprintf(expect, sizeof expect, "%02X", v);
    ASSERT_EQ(web.substr(0, 2), expect);
    ASSERT_EQ(web, std::string(expect) + expect + expect);
  }
}

// --- slots and palette ---------------------------------------------------------------

TEST(Slots, OrderPrefixesAndNames) {
  // Both arrays follow the order of kSlots and need an entry for each slot, because the loop below
  // is bounded by kSlots.size().
  const char prefixes[] = {'B', 'T', 'L', 'V', 'A'};
  const char *names[] = {"Back", "Text", "Link", "VLink", "ALink"};
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    EXPECT_EQ(slotPrefix(kSlots[i]), prefixes[i]);
    EXPECT_EQ(slotName(kSlots[i]), names[i]);
  }
}

TEST(Palette, InitialValuesAndCanonicalOrder) {
  // Three channels per slot, red first: Back is white, Text black, Link red, VLink green and ALink
  // blue.
  const std::uint8_t expect[15] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  for (std::size_t i = 0; i < kChannelCount; ++i)
    EXPECT_EQ(kInitialPalette.channel(i), expect[i]);

  // Each channel gets a value of its own, so a mixed-up index shows: ALink owns channels 12 to 14
  // and must read 13, 14, 15.
  Palette p;
  for (std::size_t i = 0; i < kChannelCount; ++i)
    p.setChannel(i, static_cast<std::uint8_t>(i + 1));
  EXPECT_EQ(p[Slot::Back], (Rgb{1, 2, 3}));
  EXPECT_EQ(p[Slot::ALink], (Rgb{13, 14, 15}));
}
