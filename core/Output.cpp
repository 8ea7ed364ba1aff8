#include "Output.h"

#include <array>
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
  s += "<Style type=\"text/css\">";
  s += nl;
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
  s += "body { color: #" + webColour(p[Slot::Text]) + "; background-color: #" +
       webColour(p[Slot::Back]) + "; }\n";
  s += rule("a:link", p[Slot::Link]);
  s += rule("a:visited", p[Slot::VLink]);
  s += rule("a:hover", p[Slot::ALink]);
  s += rule("a:active", p[Slot::ALink]);
  return s;
}

std::string cssCustomProperties(const Palette &p) {
  constexpr std::array<const char *, 5> names{"back", "text", "link", "vlink", "alink"};
  std::string s;
  s.reserve(kCssCustomPropertiesLength);
  s += ":root {\n";
  for (const Slot slot : kSlots)
    s += std::string("  --page-") + names[static_cast<std::size_t>(slot)] + ": #" +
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
  const int a = hundredths < 0 ? 0 : hundredths > 100 ? 100 : hundredths;
  std::array<char, 64> buf{};
  if (a == 100)
    std::snprintf(buf.data(), buf.size(), "rgb(%d %d %d / 1)", colour.r, colour.g, colour.b);
  else
    std::snprintf(buf.data(), buf.size(), "rgb(%d %d %d / 0.%02d)", colour.r, colour.g, colour.b,
                  a);
  std::string url;
  for (const char32_t c : fileName) {
    if (c == U'"' || c == U'\\') {
      url += '\\';
      url += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      std::array<char, 16> hex{};
      std::snprintf(hex.data(), hex.size(), "\\%X ", static_cast<unsigned>(c));
      url += hex.data();
    } else {
      url += static_cast<char>(c);
    }
  }
  const std::string layer = buf.data();
  return "background: linear-gradient(" + layer + ", " + layer + "), url(\"" + url + "\");";
}

std::string cssRulesWith(const Palette &p, std::string_view declaration) {
  std::string s = cssRules(p);
  const std::size_t at = s.find("background-color:");
  if (at != std::string::npos) s.insert(at, std::string(declaration) + " ");
  return s;
}

} // namespace tintwell
