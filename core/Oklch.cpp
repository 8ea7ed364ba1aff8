/*
 * Converts sRGB colours to OKLab through linear light, and to and from its polar form of
 * lightness, chroma and hue. The way in is a matrix, a cube root and a second matrix;
 * linearFromOklab() undoes these with cubes in place of roots. It leaves its result unclamped
 * because fromOklch() tells from values outside 0..1 that the chroma has to shrink. No state is
 * kept, so calls may come in any order.
 */
#include "Oklch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tintwell {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

using Linear = LinearRgb;

// The margin absorbs matrix rounding: without it white or a pure primary could land a hair above 1
// and count as outside.
bool inGamut(const Linear &c) noexcept {
  constexpr double eps = 1e-9;
  return c.r >= -eps && c.r <= 1 + eps && c.g >= -eps && c.g <= 1 + eps && c.b >= -eps &&
         c.b <= 1 + eps;
}

Oklab labOf(double l, double c, double h) noexcept {
  return {l, c * std::cos(h * kDegree), c * std::sin(h * kDegree)};
}

} // namespace

// Components outside 0..1 mean that sRGB cannot show the colour.
LinearRgb linearFromOklab(Oklab lab) noexcept {
  const double l_ = lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
  const double m_ = lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
  const double s_ = lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
  const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Oklab toOklab(Rgb c) noexcept {
  return oklabFromLinear({linearFromSrgb(c.r), linearFromSrgb(c.g), linearFromSrgb(c.b)});
}

Oklab oklabFromLinear(LinearRgb c) noexcept {
  const double r = c.r, g = c.g, b = c.b;
  // cbrt also takes negative sums, where pow with 1/3 gives NaN, so linear light outside sRGB
  // still converts.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Oklch toOklch(Rgb c) noexcept {
  const Oklab lab = toOklab(c);
  double h = std::atan2(lab.b, lab.a) / kDegree;
  if (h < 0) h += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360; this brings it back to 0, so h stays
  // below 360.
  if (h >= 360.0) h -= 360.0;
  return {lab.l, std::hypot(lab.a, lab.b), h};
}

Rgb fromOklch(Oklch colour) noexcept {
  const double l = std::clamp(colour.l, 0.0, 1.0);
  // A negative chroma would point to the opposite hue; it becomes grey instead.
  const double c = std::max(colour.c, 0.0);
  Linear lin = linearFromOklab(labOf(l, c, colour.h));
  if (!inGamut(lin)) {
    // The most chroma that stays inside sRGB at this lightness and hue.
    double lo = 0.0, hi = c;
    // lo is a chroma that fits, starting from grey, and hi one that did not when tried. 32
    // halvings narrow the gap to c / 2^32, below 1e-10 for c = 0.4.
    for (int i = 0; i < 32; ++i) {
      const double mid = (lo + hi) / 2;
      if (inGamut(linearFromOklab(labOf(l, mid, colour.h))))
        lo = mid;
      else
        hi = mid;
    }
    // Built from lo, since the last mid may have been outside.
    lin = linearFromOklab(labOf(l, lo, colour.h));
  }
  return {srgbFromLinear(lin.r), srgbFromLinear(lin.g), srgbFromLinear(lin.b)};
}

double oklabDistance(Rgb a, Rgb b) noexcept {
  const Oklab x = toOklab(a), y = toOklab(b);
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) +
                   (x.b - y.b) * (x.b - y.b));
}

double hueDistance(double h1, double h2) noexcept {
  // Whole turns drop out first. Hues 350 and 10 give 340 here, then 20 the short way round.
  const double d = std::fmod(std::abs(h1 - h2), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

} // namespace tintwell
