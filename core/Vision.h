// How a page's colours look to people with a colour-vision deficiency.
//
// The three dichromacies use the simulation of Machado, Oliveira and
// Fernandes (2009) at full severity, a 3 x 3 matrix applied to linear sRGB.
// Achromatopsia (no colour vision at all) keeps only the relative luminance.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"

#include <array>
#include <string_view>

namespace tintwell {

enum class Vision : std::uint8_t {
  Normal,
  Protanopia,    // no long-wave (red) cones
  Deuteranopia,  // no medium-wave (green) cones
  Tritanopia,    // no short-wave (blue) cones
  Achromatopsia, // no colour at all: greys of the same luminance
};

inline constexpr std::array<Vision, 5> kVisions{Vision::Normal, Vision::Protanopia,
                                                Vision::Deuteranopia, Vision::Tritanopia,
                                                Vision::Achromatopsia};

// The name a chooser shows: "Normal vision", "Protanopia", ...
std::string_view visionName(Vision v) noexcept;

// The three dichromacies: the viewers who tell the fewest colours apart by hue.
inline constexpr std::array<Vision, 3> kDichromacies{Vision::Protanopia, Vision::Deuteranopia,
                                                     Vision::Tritanopia};

// The colour as a viewer with vision v sees it, as an sRGB colour a normal
// viewer would match it with. Normal vision returns c unchanged.
Rgb simulateVision(Rgb c, Vision v) noexcept;

// The contrast ratio of a and b as a viewer with vision v sees both.
double contrastSeenWith(Rgb a, Rgb b, Vision v) noexcept;

// The lowest contrast ratio of a and b among the viewers of kDichromacies,
// and the vision that sees it (the first of equals).
struct SeenContrast {
  Vision vision = Vision::Protanopia;
  double ratio = 0;
};
SeenContrast lowestContrastSeen(Rgb a, Rgb b) noexcept;

} // namespace tintwell
