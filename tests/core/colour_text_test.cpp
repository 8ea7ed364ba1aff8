#include "ColourText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace tintwell;

namespace {

struct ParseCase {
  const char *text;
  std::optional<std::uint32_t> rrggbb; // nothing: refused
};

void PrintTo(const ParseCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

class ParseColour : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseColour, ReadsOrRefuses) {
  const ParseCase &c = GetParam();
  const auto got = parseColour(c.text);
  if (!c.rrggbb) {
    EXPECT_FALSE(got.has_value()) << webColour(*got);
    return;
  }
  ASSERT_TRUE(got.has_value());
  const std::uint32_t v = *c.rrggbb;
  EXPECT_EQ(webColour(*got),
            webColour({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v)}));
}

INSTANTIATE_TEST_SUITE_P(
    Hex, ParseColour,
    testing::Values(ParseCase{"#FFF", 0xFFFFFF}, ParseCase{"#fff", 0xFFFFFF},
                    ParseCase{"#F80", 0xFF8800}, ParseCase{"#ff8800", 0xFF8800},
                    ParseCase{"#0A0b0C", 0x0A0B0C}, ParseCase{"  #123456\n", 0x123456},
                    ParseCase{"\t#123456\r\n", 0x123456},
                    // refused
                    ParseCase{"#", std::nullopt}, ParseCase{"#FF", std::nullopt},
                    ParseCase{"#FFFF", std::nullopt}, ParseCase{"#FFFFF", std::nullopt},
                    ParseCase{"#FF0000FF", std::nullopt}, ParseCase{"#1234567", std::nullopt},
                    ParseCase{"#GGGGGG", std::nullopt}, ParseCase{"FF0000", std::nullopt},
                    ParseCase{"# FF0000", std::nullopt}, ParseCase{"#FF0000;", std::nullopt},
                    ParseCase{"##FF0000", std::nullopt}, ParseCase{"#FF 00 00", std::nullopt}));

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
        ParseCase{"rgb(255, 0, 0, 1)", std::nullopt},
        ParseCase{"rgba(255, 0, 0, 0.5)", std::nullopt},
        ParseCase{"rgb(255 0 0 / 1)", std::nullopt}, ParseCase{"rgb(255 0 0 / 50%)", std::nullopt},
        ParseCase{"rgb(255, 50%, 0)", std::nullopt}, ParseCase{"rgb(255 0, 0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0,)", std::nullopt}, ParseCase{"rgb(255,,0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0", std::nullopt}, ParseCase{"rgb (255, 0, 0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0);", std::nullopt}, ParseCase{"rgb(255, 0, 0))", std::nullopt},
        ParseCase{"rgb(1., 0, 0)", std::nullopt}, ParseCase{"rgb(1e, 0, 0)", std::nullopt},
        ParseCase{"rgb(0x10, 0, 0)", std::nullopt}, ParseCase{"rgb(%, 0, 0)", std::nullopt},
        ParseCase{"rgb(10%%, 0, 0)", std::nullopt}, ParseCase{"rgb(none 0 0)", std::nullopt},
        ParseCase{"rgb(255px, 0, 0)", std::nullopt}, ParseCase{"hsl(0, 100%, 50%)", std::nullopt},
        ParseCase{"color: #FF0000", std::nullopt}));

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

// Pasted text can be anything: long runs, stray bytes, a NUL in the middle.
TEST(ParseColourText, HostileTextIsRefused) {
  EXPECT_FALSE(parseColour(std::string(1 << 20, '#')));
  EXPECT_FALSE(parseColour("rgb(" + std::string(1 << 20, '1') + ")"));
  EXPECT_FALSE(parseColour("rgb(" + std::string(1 << 16, ',') + ")"));
  EXPECT_FALSE(parseColour(std::string("re\0d", 4)));
  EXPECT_FALSE(parseColour(std::string("#FFF\0", 5)));
  // A huge number is still a number: clamped like any other.
  EXPECT_EQ(parseColour("rgb(" + std::string(5000, '9') + ", 0, 0)"), (Rgb{255, 0, 0}));
}

} // namespace
