// The texts the program hands to the clipboard: the BODY start tag and the
// CSS style block that Send copies, and the three that Copy as offers for
// today's pages. All are pure ASCII and depend on the five colours only.
#pragma once

#include "Colour.h"

#include <string>
#include <string_view>

namespace tintwell {

// One line, no line break, always 86 characters:
// <Body BgColor="#FFFFFF" Text="#000000" Link="#FF0000" VLink="#00FF00" ALink="#0000FF">
std::string bodyTag(const Palette &p);

// Thirteen lines joined by CR LF, no line break after the last; always 242
// characters. The hover rule repeats the ALink colour.
std::string styleBlock(const Palette &p);

inline constexpr std::size_t kBodyTagLength = 86;
inline constexpr std::size_t kStyleBlockLength = 242;

// The three texts below end every line, the last one too, with LF alone, so
// they paste into a stylesheet or a text file as whole lines. Colours are
// written #RRGGBB, upper case, like the tag.

// A stylesheet: the body rule, then the link rules in the order in which
// each state wins over the one before (link, visited, hover, active); hover
// and active both take ALink. Five lines, always 166 characters:
//   body { color: #000000; background-color: #FFFFFF; }
//   a:link { color: #FF0000; }
//   a:visited { color: #00FF00; }
//   a:hover { color: #0000FF; }
//   a:active { color: #0000FF; }
std::string cssRules(const Palette &p);

// One custom property per colour, in slot order, inside :root. Seven lines,
// always 132 characters:
//   :root {
//     --page-back: #FFFFFF;
//     ...
//     --page-alink: #0000FF;
//   }
std::string cssCustomProperties(const Palette &p);

// "Name #RRGGBB" a line, in slot order (Back, Text, Link, VLink, ALink).
// Five lines, always 67 characters.
std::string hexList(const Palette &p);

// The custom properties of cssCustomProperties() written as oklch(), for
// design tools that work in OKLCH. Lightness is a percentage with three
// decimals, chroma has five and hue three: enough for every 8-bit colour to
// read back as itself.
//   :root {
//     --page-back: oklch(100.000% 0.00000 0.000);
//     ...
//   }
std::string cssOklchProperties(const Palette &p);

// The five colours as a W3C design tokens group (DTCG format 2025.10): one
// colour token a slot, named like the custom properties (page.back ...
// page.alink), its components 0..1 with up to four decimals and its hex
// lower case. Two-space indents, LF line ends.
std::string designTokens(const Palette &p);

// A body rule's background with a scrim of `colour` at opacity hundredths / 100
// over the picture `fileName` (a CSS string: quotes, backslashes, control and
// non-ASCII characters escaped), without indent or line break:
//   background: linear-gradient(rgb(0 0 0 / 0.38), rgb(0 0 0 / 0.38)), url("photo.jpg");
std::string scrimBackground(Rgb colour, int hundredths, std::u32string_view fileName);

// cssRules() with `declaration` in the body rule before background-color,
// which a background shorthand after it would reset.
std::string cssRulesWith(const Palette &p, std::string_view declaration);

inline constexpr std::size_t kCssRulesLength = 166;
inline constexpr std::size_t kCssCustomPropertiesLength = 132;
inline constexpr std::size_t kHexListLength = 67;

} // namespace tintwell
