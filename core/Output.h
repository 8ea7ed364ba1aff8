// The two texts the program hands to the clipboard: the BODY start tag and the
// CSS style block. Both are pure ASCII and depend on the five colours only.
#pragma once

#include "Colour.h"

#include <string>

namespace tintwell {

// One line, no line break, always 86 characters:
// <Body BgColor="#FFFFFF" Text="#000000" Link="#FF0000" VLink="#00FF00" ALink="#0000FF">
std::string bodyTag(const Palette &p);

// Thirteen lines joined by CR LF, no line break after the last; always 242
// characters. The hover rule repeats the ALink colour.
std::string styleBlock(const Palette &p);

inline constexpr std::size_t kBodyTagLength = 86;
inline constexpr std::size_t kStyleBlockLength = 242;

} // namespace tintwell
