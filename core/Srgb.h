// The sRGB curve: 8-bit channels on the linear light scale and back, and the
// relative luminance that contrast and grey-scale vision are built on.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"

#include <cstdint>

namespace tintwell {

// One 8-bit sRGB channel on the linear light scale 0..1 (the sRGB curve).
double linearFromSrgb(std::uint8_t v) noexcept;
// A linear light value back to an 8-bit sRGB channel: clamped into 0..1, rounded to nearest.
std::uint8_t srgbFromLinear(double v) noexcept;

// The curve on any value, 0..1 and beyond: negative values mirror positive
// ones, as colours outside sRGB need.
double srgbDecode(double encoded) noexcept; // encoded 0..1 to linear light
double srgbEncode(double linear) noexcept;  // linear light to encoded 0..1

// Relative luminance of an 8-bit sRGB colour, 0.0 (black) to 1.0 (white):
// the Rec. 709 weights of the linear channels, as WCAG 2.x defines it.
double relativeLuminance(Rgb c) noexcept;

} // namespace tintwell
