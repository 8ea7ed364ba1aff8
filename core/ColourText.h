// Colours written the way web pages and design tools write them, read into
// the three channels of a slot: what Paste colour accepts.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"

#include <optional>
#include <string_view>

namespace tintwell {

// Reads one colour, the whole text (blanks and line breaks around it are
// ignored; case never matters):
//   #rgb and #rrggbb                 #F80, #ff8800
//   rgb() with commas or blanks      rgb(255, 136, 0), rgb(255 136 0)
//     numbers (0 to 255, fractions rounded to nearest) or percentages
//     (0% to 100% of 255, rounded to nearest); with commas all three are of
//     one kind, with blanks they may be mixed, as CSS has it; rgba() is read
//     like rgb()
//   the 148 CSS colour names         teal, RebeccaPurple, grey and gray
// Out-of-range values are clamped as CSS clamps them: rgb(256, -1, 0) and
// rgb(120%, 0%, 0%) read as 255, 0, 0.
// Refused, with nothing: anything with an alpha part (#rgba, #rrggbbaa, a
// fourth value, "/ alpha"), since a page colour here has no transparency,
// even when the alpha is opaque; transparent, currentcolor and system colours;
// other functions (hsl(), ...); hex without "#"; anything before or after the
// colour, a semicolon included.
std::optional<Rgb> parseColour(std::string_view text);

// The forms parseColour() reads, for a message to the user.
inline constexpr std::string_view kColourForms =
    "#rgb, #rrggbb, rgb(r, g, b) or rgb(r g b) with numbers from 0 to 255 or percentages, "
    "or a CSS colour name such as teal";

} // namespace tintwell
