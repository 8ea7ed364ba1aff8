/*
 * Writes a palette out as HTML, CSS, JSON or plain text. Each function builds its string from the
 * palette it is given and keeps nothing, so the same colours give the same text. The older texts
 * have fixed lengths and reserve them up front; changing a literal there means changing the
 * matching constant in the header. scrimBackground() makes a declaration that cssRulesWith() can
 * splice into the body rule of cssRules().
 */
#include "Output.h"

#include "Oklch.h"

#include <array>
#include <charconv>
#include <cmath>

#include <cstdio>

namespace tintwell {

std::string bodyTag(const Palette &p) {
  std::string s;
  s.reserve(kBodyTagLength);
  s += "<Body BgColor=\"#";
  s += webColour(p[Slot::Back]);
  s += "\" Text=\"#";
  s += webColour(p[Slot::Text]);
  s += "\" Link=\"#";
  s += webColour(p[Slot::Link]);
  s += "\" VLink=\"#";
  s += webColour(p[Slot::VLink]);
  s += "\" ALink=\"#";
  s += webColour(p[Slot::ALink]);
  s += "\">";
  return s;
}

std::string styleBlock(const Palette &p) {
  constexpr const char *nl = "\r\n";
  std::string s;
  s.reserve(kStyleBlockLength);
  // Literals and nl are both plain pointers and cannot be joined with +, hence the separate
  // appends; lines with a colour can chain.
  s += "<Style type=\"text/css\">";
  s += nl;
  // The HTML comment marks hide the rules from browsers that do not know the Style element; CSS
  // parsers skip them.
  s += " <!--";
  s += nl;
  s += "  Body,Table {";
  s += nl;
  s += "   color: #" + webColour(p[Slot::Text]) + ";" + nl;
  s += "   background-color: #" + webColour(p[Slot::Back]) + ";" + nl;
  s += "  }";
  s += nl;
  s += nl;
  s += "  A:link { color: #" + webColour(p[Slot::Link]) + " }" + nl;
  s += "  A:visited { color: #" + webColour(p[Slot::VLink]) + " }" + nl;
  // Active and hover have equal weight, so the later one wins on a pressed link. Both take ALink
  // here, which makes their order harmless.
  s += "  A:active { color: #" + webColour(p[Slot::ALink]) + " }" + nl;
  s += "  A:hover { color: #" + webColour(p[Slot::ALink]) + " }" + nl;
  s += " -->";
  s += nl;
  s += "</Style>";
  return s;
}

std::string cssRules(const Palette &p) {
  const auto rule = [](const char *selector, Rgb c) {
    return std::string(selector) + " { color: #" + webColour(c) + "; }\n";
  };
  std::string s;
  s.reserve(kCssRulesLength);
  // cssRulesWith() searches for the "background-color:" written here, so its spelling and its
  // place in the first rule matter.
  s += "body { color: #" + webColour(p[Slot::Text]) + "; background-color: #" +
       webColour(p[Slot::Back]) + "; }\n";
  s += rule("a:link", p[Slot::Link]);
  s += rule("a:visited", p[Slot::VLink]);
  s += rule("a:hover", p[Slot::ALink]);
  s += rule("a:active", p[Slot::ALink]);
  return s;
}

namespace {

// Indexed by the numeric value of Slot, so the order must follow that enum.
constexpr std::array<const char *, 5> kNames{"back", "text", "link", "vlink", "alink"};

// A number with `decimals` fixed decimals, whatever the locale.
std::string fixed(double v, int decimals) {
  // 64 characters are ample for the callers here, which pass percentages, chroma, hues and 0..1
  // fractions with at most five decimals.
  std::array<char, 64> buf{};
  const auto end =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals).ptr;
  return std::string(buf.data(), end);
}

// Up to four decimals, trailing zeros dropped: 1, 0.5, 0.502.
std::string shortNumber(double v) {
  std::string s = fixed(v, 4);
  // The decimal point stops the loop, so 0 goes from "0.0000" to "0." and then "0", never to an
  // empty string.
  while (s.back() == '0')
    s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string lowerWebColour(Rgb c) {
  std::string s = webColour(c);
  for (char &ch : s)
    if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

} // namespace

std::string cssCustomProperties(const Palette &p) {
  std::string s;
  s.reserve(kCssCustomPropertiesLength);
  s += ":root {\n";
  for (const Slot slot : kSlots)
    s += std::string("  --page-") + kNames[static_cast<std::size_t>(slot)] + ": #" +
         webColour(p[slot]) + ";\n";
  s += "}\n";
  return s;
}

std::string hexList(const Palette &p) {
  std::string s;
  s.reserve(kHexListLength);
  for (const Slot slot : kSlots)
    s += std::string(slotName(slot)) + " #" + webColour(p[slot]) + "\n";
  return s;
}

std::string scrimBackground(Rgb colour, int hundredths, std::u32string_view fileName) {
  // Opacity is handled as whole hundredths, so printf needs no floating point and no locale can
  // put a comma in.
  const int a = hundredths < 0 ? 0 : hundredths > 100 ? 100 : hundredths;
  std::array<char, 64> buf{};
  // Full opacity needs its own format: "0.%02d" would print 100 as 0.100, a tenth. The padding
  // makes 5 come out as 0.05.
  if (a == 100)
    std::snprintf(buf.data(), buf.size(), "rgb(%d %d %d / 1)", colour.r, colour.g, colour.b);
  else
    std::snprintf(buf.data(), buf.size(), "rgb(%d %d %d / 0.%02d)", colour.r, colour.g, colour.b,
                  a);
  std::string url;
  for (const char32_t c : fileName) {
    // Unescaped, a quote would end the CSS string and a backslash would start an escape.
    if (c == U'"' || c == U'\\') {
      url += '\\';
      url += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // The space ends the escape. Without it a following hex digit would join in: U+00E9 and then
      // "a" must be "\E9 a", not "\E9a".
      std::array<char, 16> hex{};
      std::snprintf(hex.data(), hex.size(), "\\%X ", static_cast<unsigned>(c));
      url += hex.data();
    } else {
      url += static_cast<char>(c);
    }
  }
  const std::string layer = buf.data();
  // A gradient between two equal stops gives a flat colour. It is needed because CSS accepts a
  // plain colour only in the last background layer, and the scrim has to come first to lie on top.
  return "background: linear-gradient(" + layer + ", " + layer + "), url(\"" + url + "\");";
}

std::string cssRulesWith(const Palette &p, std::string_view declaration) {
  std::string s = cssRules(p);
  const std::size_t at = s.find("background-color:");
  // Only a space is added, so the declaration must bring its own semicolon, as the result of
  // scrimBackground() does.
  if (at != std::string::npos) s.insert(at, std::string(declaration) + " ");
  return s;
}

std::string cssOklchProperties(const Palette &p) {
  std::string s = ":root {\n";
  for (const Slot slot : kSlots) {
    // Rounding leaves greys a minute chroma and an arbitrary angle. The limit is half of the fifth
    // decimal, so the hue is zeroed where the chroma prints as 0.00000.
    const Oklch c = toOklch(p[slot]);
    // A grey's hue means nothing: 0.
    const double hue = c.c < 0.000005 ? 0.0 : c.h;
    s += std::string("  --page-") + kNames[static_cast<std::size_t>(slot)] + ": oklch(" +
         fixed(c.l * 100, 3) + "% " + fixed(c.c, 5) + " " + fixed(hue, 3) + ");\n";
  }
  s += "}\n";
  return s;
}

std::string designTokens(const Palette &p) {
  std::string s = "{\n  \"page\": {\n";
  for (const Slot slot : kSlots) {
    const Rgb c = p[slot];
    s += std::string("    \"") + kNames[static_cast<std::size_t>(slot)] + "\": {\n";
    s += "      \"$type\": \"color\",\n";
    s += "      \"$value\": {\n";
    s += "        \"colorSpace\": \"srgb\",\n";
    // Neighbouring channel values lie about 0.0039 apart, so four decimals keep them distinct: 128
    // gives 0.502, and 0.502 * 255 rounds back to 128.
    s += "        \"components\": [" + shortNumber(c.r / 255.0) + ", " + shortNumber(c.g / 255.0) +
         ", " + shortNumber(c.b / 255.0) + "],\n";
    s += "        \"hex\": \"#" + lowerWebColour(c) + "\"\n";
    s += "      }\n";
    // JSON allows no comma after the last member; this relies on ALink ending kSlots.
    s += slot == Slot::ALink ? "    }\n" : "    },\n";
  }
  s += "  }\n}\n";
  return s;
}

} // namespace tintwell
