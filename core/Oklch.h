// Colours on a perceptual scale: sRGB's linear light values, and the OKLab /
// OKLCH space, where equal steps of lightness look equal and a hue stays a
// hue while its lightness changes.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"
#include "Srgb.h"

namespace tintwell {

struct Oklab {
  double l = 0; // lightness, 0 (black) to 1 (white)
  double a = 0; // green (-) to red (+)
  double b = 0; // blue (-) to yellow (+)
};

struct Oklch {
  double l = 0; // lightness, as in Oklab
  double c = 0; // chroma, 0 for greys
  double h = 0; // hue angle in degrees, 0 <= h < 360; meaningless when c is 0
};

// Linear light sRGB, unclamped: components outside 0..1 are colours sRGB
// cannot show.
struct LinearRgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

Oklab toOklab(Rgb c) noexcept;
Oklab oklabFromLinear(LinearRgb c) noexcept;
LinearRgb linearFromOklab(Oklab lab) noexcept;
Oklch toOklch(Rgb c) noexcept;

// The sRGB colour of lightness l and hue h with chroma c, or, where sRGB has
// no such colour, the most chroma sRGB can show at that lightness and hue.
// Lightness is clamped into 0..1.
Rgb fromOklch(Oklch colour) noexcept;

// How far apart two colours look: the Euclidean distance in OKLab.
double oklabDistance(Rgb a, Rgb b) noexcept;

// The difference between two hue angles in degrees, 0..180.
double hueDistance(double h1, double h2) noexcept;

} // namespace tintwell
