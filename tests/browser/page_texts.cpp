// Writes web pages holding the texts the program copies, as a user puts them
// into a page: the BODY tag as the page's body, the style block in its head,
// the CSS in a style element, the custom properties used by rules. A script
// in each page writes the colours the browser computes into the page:
//   <pre id="seen">BACK TEXT LINK VLINK ALINK</pre>, each RRGGBB.
// Prints one line a page: its file name and the colours it should show.
#include "Output.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

using namespace tintwell;

namespace {

// Colours through a canvas, so every form comes out as 8-bit sRGB; :visited
// and :active cannot be computed on a link, so their rules' values (or, for
// the tag, a FONT element read by the same rule as BODY's attributes) are
// computed on a probe.
constexpr const char *kScript = R"(<script>
function hex(c) {
  const x = document.createElement('canvas'); x.width = x.height = 1;
  const g = x.getContext('2d'); g.fillStyle = '#123456'; g.fillStyle = c; g.fillRect(0, 0, 1, 1);
  const d = g.getImageData(0, 0, 1, 1).data;
  return [d[0], d[1], d[2]].map(v => v.toString(16).padStart(2, '0')).join('').toUpperCase();
}
function ruleColour(selector) {
  const probe = document.createElement('span'); document.body.appendChild(probe);
  let value = '';
  for (const sheet of document.styleSheets)
    for (const rule of sheet.cssRules)
      if (rule.selectorText && rule.selectorText.toLowerCase() == selector && rule.style.color)
        value = rule.style.color;
  probe.style.color = value;
  return hex(getComputedStyle(probe).color);
}
function attributeColour(name) {
  const font = document.createElement('font');
  font.setAttribute('color', document.body.getAttribute(name) || '');
  document.body.appendChild(font);
  return hex(getComputedStyle(font).color);
}
window.addEventListener('load', () => {
  const b = getComputedStyle(document.body);
  const tag = document.body.hasAttribute('vlink');
  const seen = [hex(b.backgroundColor), hex(b.color),
                hex(getComputedStyle(document.getElementById('l')).color),
                tag ? attributeColour('vlink') : ruleColour('a:visited'),
                tag ? attributeColour('alink') : ruleColour('a:active')];
  const pre = document.createElement('pre'); pre.id = 'seen'; pre.textContent = seen.join(' ');
  document.body.appendChild(pre);
});
</script>)";

constexpr const char *kContent = "<p>Text <a id=\"l\" href=\"#never-visited\">a link</a></p>\n";

const char *kUse =
    "<style>\nbody { background-color: var(--page-back); color: var(--page-text); }\n"
    "a:link { color: var(--page-link); }\na:visited { color: var(--page-vlink); }\n"
    "a:active { color: var(--page-alink); }\n</style>\n";

void write(const std::string &file, const std::string &head, const std::string &body,
           const Palette &p) {
  std::ofstream(file) << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                      << head << kScript << "</head>\n"
                      << body << "\n"
                      << kContent << "</body></html>\n";
  std::printf("%s", file.c_str());
  for (const Slot s : kSlots)
    std::printf(" %s", webColour(p[s]).c_str());
  std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::array<Palette, 3> pages{kInitialPalette, {}, {}};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    pages[1].setChannel(i, static_cast<std::uint8_t>(byte(random)));
    pages[2].setChannel(i, static_cast<std::uint8_t>(i * 17));
  }
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const Palette &p = pages[n];
    const std::string at = dir + "/page" + std::to_string(n) + "-";
    write(at + "tag.html", "", bodyTag(p), p);
    write(at + "style-block.html", styleBlock(p) + "\n", "<body>", p);
    write(at + "css.html", "<style>\n" + cssRules(p) + "</style>\n", "<body>", p);
    write(at + "custom-properties.html", "<style>\n" + cssCustomProperties(p) + "</style>\n" + kUse,
          "<body>", p);
    write(at + "oklch.html", "<style>\n" + cssOklchProperties(p) + "</style>\n" + kUse, "<body>",
          p);
  }
  return 0;
}
