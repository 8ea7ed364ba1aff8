#include "Output.h"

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

} // namespace tintwell
