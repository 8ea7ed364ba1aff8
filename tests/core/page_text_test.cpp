/*
 * Gives HTML tags, style sheets and colour lists to readPageColours() and compares the colours and
 * the form it reports with a table. shown() writes a result in the table's own notation, so one
 * string comparison covers all five slots. A second test sends random palettes through the
 * program's text writers and back, which ties the writers to the reader: a change to either has to
 * keep the other working. The last gives very long or broken input, which must yield nothing.
 */
#include "PageText.h"

#include "Output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

using namespace tintwell;

namespace {

// Expected colours, "BBBBBB TTTTTT LLLLLL VVVVVV AAAAAA" with "-" for a slot
// not found.
struct PageCase {
  const char *name;
  const char *text;
  // Slots stand in the order Back, Text, Link, VLink, ALink, and each place is filled, if only
  // with "-".
  const char *colours; // nothing found: ""
  // Left empty for refused texts, where the test does not look at the form.
  const char *form = "";
};

// Has to sit in the same namespace as PageCase, since that is how the test library finds it.
// Failures then show the case's name.
void PrintTo(const PageCase &c, std::ostream *os) {
  *os << c.name;
}

// A result with no colour at all gives "", not five dashes, so a refusal looks different from a
// partial find.
std::string shown(const PageColoursRead &r) {
  if (r.empty()) return "";
  std::string s;
  for (const auto &c : r.colours)
    s += (s.empty() ? "" : " ") + (c ? webColour(*c) : std::string("-"));
  return s;
}

class ReadPageColours : public testing::TestWithParam<PageCase> {};

TEST_P(ReadPageColours, FindsWhatBrowsersWouldShow) {
  const PageCase &c = GetParam();
  // The second argument is the Back that translucent words are laid on when the text gives none it
  // can use. White at 50 % over 112233 gives (255 + 17) / 2 = 136, then 144.5 rounded to 145, then
  // 153: the 889199 in the table.
  const PageColoursRead r = readPageColours(c.text, {0x11, 0x22, 0x33});
  EXPECT_EQ(shown(r), c.colours);
  if (*c.colours) {
    EXPECT_EQ(r.form, c.form);
  }
}

// Odd values follow the old HTML colour rules: characters that are not hex digits count as 0, and
// the text is padded to three equal parts. "chucknorris" becomes c00c 0000 0000 and, cut to two
// digits each, C00000; "#12345" is padded to 123450. The tag name has to end after "body", which
// rules out "bodyguard".
INSTANTIATE_TEST_SUITE_P(
    BodyTags, ReadPageColours,
    testing::Values(PageCase{"the program's own",
                             "<Body BgColor=\"#FFFFFF\" Text=\"#000000\" Link=\"#FF0000\" "
                             "VLink=\"#00FF00\" ALink=\"#0000FF\">",
                             "FFFFFF 000000 FF0000 00FF00 0000FF", "a BODY tag"},
                    PageCase{"lower case, other order, bare values, extra attributes",
                             "<body onload=init() alink=#00f vlink=purple class=x link=#0000EE "
                             "text=black bgcolor=white>",
                             "FFFFFF 000000 0000EE 800080 0000FF", "a BODY tag"},
                    PageCase{"single quotes, no # as browsers accept",
                             "<BODY BGCOLOR='FFFFCC' TEXT='333333'>", "FFFFCC 333333 - - -",
                             "a BODY tag"},
                    PageCase{"inside a page",
                             "<html><head><title>x</title></head>\n<body\n  bgcolor=\"#000\"\n"
                             "  text = \"#0f0\"><p>Hi</p></body></html>",
                             "000000 00FF00 - - -", "a BODY tag"},
                    PageCase{"what browsers make of other text",
                             "<body bgcolor=\"chucknorris\" text=\"#12345\" link=\"ff 00 00\">",
                             "C00000 123450 FF0000 - -", "a BODY tag"},
                    PageCase{"an empty or transparent value is no colour",
                             "<body bgcolor=\"\" text=transparent link=red>", "- - FF0000 - -",
                             "a BODY tag"},
                    // refused: nothing found
                    PageCase{"a BODY with no colours", "<body class=\"home\">", ""},
                    PageCase{"not a body tag", "<bodyguard bgcolor=red>", ""}));

// Where the sheet gives a Back, translucent words lie on that one: red at 50 % over FAFAFA is
// 252.5, 125, 125, which rounds to FD7D7D. The refused cases show that a bare "a" or a class
// called ".body" must not be taken for the page's own rules.
INSTANTIATE_TEST_SUITE_P(
    StyleSheets, ReadPageColours,
    testing::Values(
        PageCase{"ordinary CSS in any colour form",
                 "body { color: hsl(0 0% 20%); background: #fafafa url(bg.png) no-repeat; }\n"
                 "a:link { color: oklch(0.62 0.19 259.5) }\na:visited{color:rebeccapurple}\n"
                 "a:active { color: rgb(255 0 0 / 50%) !important }",
                 "FAFAFA 333333 3881F6 663399 FD7D7D", "CSS"},
        PageCase{"hover stands in for a missing active",
                 "a:hover { color: #123456 } a:link { color: #0000ee }", "- - 0000EE - 123456",
                 "CSS"},
        PageCase{"active wins over hover, wherever it is",
                 "a:active { color: #ff0000 } a:hover { color: #123456 }", "- - - - FF0000", "CSS"},
        PageCase{"later rules win, selector lists, comments",
                 "/* theme */ body, table { color: #111 } body { color: #222; "
                 "background-color: ivory }",
                 "FFFFF0 222222 - - -", "CSS"},
        PageCase{"custom properties",
                 ":root {\n  --page-back: #FFFFFF;\n  --page-link: "
                 "color-mix(in srgb, red, blue);\n}\n",
                 "FFFFFF - 800080 - -", "CSS"},
        PageCase{"a Back with alpha is left out; the words lie on the Back given",
                 "body { background: rgb(0 0 0 / 50%); color: rgb(255 255 255 / 50%) }",
                 "- 889199 - - -", "CSS"},
        PageCase{"a hex list", "Back #FFFFFF\nText #000000\nlink: teal\n",
                 "FFFFFF 000000 008080 - -", "a hex list"},
        // refused
        PageCase{"other selectors", "p { color: red } .body { color: blue } a { color: green }",
                 ""},
        PageCase{"not colours", "body { color: var(--ink); background: url(x.png) }", ""},
        PageCase{"plain text", "The quick brown fox", ""}, PageCase{"empty", "", ""}));

// Every text the program copies reads back as the page it came from.
TEST(ReadPageColours, EveryCopiedTextReadsBack) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    Palette p;
    for (std::size_t i = 0; i < kChannelCount; ++i)
      p.setChannel(i, static_cast<std::uint8_t>(byte(random)));
    // A new text format belongs in this list. The OKLCH one must carry enough digits for each
    // channel to round back to the same eight bits.
    for (const std::string &text : {bodyTag(p), styleBlock(p), cssRules(p), cssCustomProperties(p),
                                    hexList(p), cssOklchProperties(p), designTokens(p)}) {
      const PageColoursRead r = readPageColours(text, {});
      for (const Slot s : kSlots) {
        const auto &got = r.colours[static_cast<std::size_t>(s)];
        // Checked before the value is read, and it stops the test with the text that failed.
        ASSERT_TRUE(got.has_value()) << text;
        // Compared as hex strings so that a failure shows both colours in readable form.
        ASSERT_EQ(webColour(*got), webColour(p[s])) << text;
      }
    }
  }
}

TEST(ReadPageColours, HostileTextFindsNothing) {
  // Two million open braces that are never closed: deep nesting must not exhaust the stack.
  EXPECT_TRUE(readPageColours(std::string(1 << 21, '{'), {}).empty());
  EXPECT_TRUE(readPageColours("<body " + std::string(1 << 20, '='), {}).empty());
  // The length is passed because a plain literal would end at the NUL. It counts 4 letters, the
  // NUL and 11 characters, 16 in all.
  EXPECT_TRUE(readPageColours(std::string("body\0{color:red}", 16), {}).empty());
}

} // namespace
