// A whole page's colours read from text a user has: a BODY tag, a style
// sheet, the program's own texts (Send's tag and style block, each Copy as).
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// What was found, slot by slot; slots not found are empty.
struct PageColoursRead {
  std::array<std::optional<Rgb>, 5> colours{};
  // What the text was: "a BODY tag", "CSS", "a hex list", "design tokens".
  std::string_view form;
  // Colours outside sRGB brought into it, and colours with alpha laid over
  // Back, by slot.
  std::array<bool, 5> mapped{};
  std::array<bool, 5> blended{};

  bool empty() const noexcept {
    for (const auto &c : colours)
      if (c) return false;
    return true;
  }
};

// Reads the five colours from:
//   a <body ...> tag: any case, any attribute order, values quoted or bare,
//     other attributes ignored; colour values read as browsers read them
//     (with or without "#", names, and what browsers make of other text);
//   CSS: body { color; background-color or background }, a:link, a:visited,
//     a:active (a:hover where there is no a:active), and the custom
//     properties --page-back ... --page-alink; the style block Send writes,
//     HTML comments and a <style> element around it included; any CSS
//     colour; later rules win;
//   a hex list ("Back #FFFFFF" a line) and the design tokens Copy as writes.
// A colour with alpha is laid over Back (the one found, else `back`); a
// Back with alpha is left out. Nothing found: every slot empty.
PageColoursRead readPageColours(std::string_view text, Rgb back);

// What a BODY attribute's value reads as in a browser (the legacy colour
// rule); nothing for an empty value or "transparent".
std::optional<Rgb> legacyColour(std::string_view value);

} // namespace tintwell
