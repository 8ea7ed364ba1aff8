// Colours written the way web pages and design tools write them, read into
// the three channels of a slot: what Paste colour accepts.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"

#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// What a CSS colour value resolved to.
struct ReadColour {
  Rgb rgb;             // 8-bit sRGB, after mapping
  double alpha = 1;    // 0 (transparent) to 1 (opaque)
  bool mapped = false; // outside sRGB; brought in by gamut mapping
};

// Why a text was refused.
enum class ColourRefusal : std::uint8_t {
  NotAColour,    // no colour, or one written wrongly
  CurrentColour, // currentcolor: the colour of the element it is used on
  SystemColour,  // Canvas, LinkText, ...: the user's system decides
  NeedsDocument, // var(), env(), attr(), light-dark(), font-relative units
};

struct ColourReading {
  std::optional<ReadColour> colour;
  ColourRefusal refusal = ColourRefusal::NotAColour; // when there is no colour
};

// Reads one CSS colour value, the whole text (blanks, line breaks and
// comments around it are ignored; case never matters). Every value that
// resolves to a colour without a document is read:
//   #rgb, #rgba, #rrggbb, #rrggbbaa; the named colours and transparent;
//   rgb(), rgba(), hsl(), hsla() with commas or blanks (and "/ alpha");
//   hwb(), lab(), lch(), oklab(), oklch(); color() in srgb, srgb-linear,
//   display-p3, display-p3-linear, a98-rgb, prophoto-rgb, rec2020, xyz,
//   xyz-d50 and xyz-d65;
//   none for any component; calc() and the other math functions;
//   color-mix(); relative colours ("oklch(from #0060df l c h)").
// Values are clamped and hues wrapped as CSS does; a colour outside sRGB is
// gamut mapped (see toSrgb8 in ColourSpace.h), then rounded to 8 bits.
ColourReading readColour(std::string_view text);

// What a colour with alpha shows as over `back`, as a browser blends it:
// each 8-bit channel mixed by alpha, rounded to nearest.
Rgb shownOver(const ReadColour &c, Rgb back) noexcept;

// readColour() for an opaque colour: nothing where alpha is below 1 or for
// any refusal.
std::optional<Rgb> parseColour(std::string_view text);

// The forms readColour() reads, for a message to the user.
inline constexpr std::string_view kColourForms =
    "any CSS colour: #rrggbb, rgb(), hsl(), hwb(), lab(), lch(), oklab(), oklch(), color(), "
    "color-mix(), relative colours and the colour names such as teal";

} // namespace tintwell
