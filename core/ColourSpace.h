// The colour spaces CSS writes colours in, conversions between them, and the
// way a colour outside sRGB is brought into it.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tintwell {

enum class ColourSpace : std::uint8_t {
  Srgb,            // r, g, b 0..1, the sRGB curve
  SrgbLinear,      // r, g, b 0..1, linear light
  DisplayP3,       // r, g, b 0..1
  DisplayP3Linear, // r, g, b 0..1, linear light
  A98Rgb,          // r, g, b 0..1
  ProphotoRgb,     // r, g, b 0..1 (D50 white)
  Rec2020,         // r, g, b 0..1
  XyzD50,          // x, y, z, white Y = 1
  XyzD65,          // x, y, z, white Y = 1
  Lab,             // L 0..100, a, b (D50 white)
  Lch,             // L 0..100, C, h degrees
  Oklab,           // L 0..1, a, b
  Oklch,           // L 0..1, C, h degrees
  Hsl,             // h degrees, s 0..100, l 0..100 (on sRGB)
  Hwb,             // h degrees, w 0..100, b 0..100 (on sRGB)
};

// The name color() and color-mix() use ("srgb", "display-p3", "xyz-d65",
// "lab", "hsl", ...); "xyz" reads as xyz-d65.
std::optional<ColourSpace> colourSpaceNamed(std::string_view lowerCaseName) noexcept;

// Which of the three components is a hue angle, if any.
constexpr int hueIndex(ColourSpace s) noexcept {
  return s == ColourSpace::Lch || s == ColourSpace::Oklch ? 2
         : s == ColourSpace::Hsl || s == ColourSpace::Hwb ? 0
                                                          : -1;
}

using Components = std::array<double, 3>;

// A colour in any space to any other, unclamped. Hues come out 0 <= h < 360;
// where the hue means nothing (a grey), it comes out as NaN.
Components convertColour(ColourSpace from, const Components &c, ColourSpace to) noexcept;

// sRGB values 0..1, as convertColour gives them for ColourSpace::Srgb, to
// 8-bit channels. A colour outside sRGB is first brought in by reducing its
// OKLCH chroma until clipping it changes it by less than a just noticeable
// difference (a distance of 0.02 in OKLab), as browsers do; `mapped` tells
// whether it had to be.
struct SrgbResult {
  Rgb rgb;
  bool mapped = false;
};
SrgbResult toSrgb8(const Components &srgb) noexcept;

} // namespace tintwell
