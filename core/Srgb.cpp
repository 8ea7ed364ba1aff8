#include "Srgb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintwell {

double linearFromSrgb(std::uint8_t v) noexcept {
  // A table of all 256 values. WCAG 2.x gives the break of the curve as
  // 0.03928 and the sRGB standard as 0.04045; for 8-bit values both fall
  // between 10 and 11, so both give this same table.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = srgbDecode(static_cast<double>(i) / 255.0);
    }
    return t;
  }();
  return table[v];
}

std::uint8_t srgbFromLinear(double v) noexcept {
  if (!(v > 0.0)) return 0; // also NaN
  if (v >= 1.0) return 255;
  return static_cast<std::uint8_t>(std::lround(std::clamp(srgbEncode(v), 0.0, 1.0) * 255.0));
}

double srgbDecode(double encoded) noexcept {
  const double a = std::abs(encoded);
  const double v = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
  return std::copysign(v, encoded);
}

double srgbEncode(double linear) noexcept {
  const double a = std::abs(linear);
  const double v = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055;
  return std::copysign(v, linear);
}

double relativeLuminance(Rgb c) noexcept {
  return 0.2126 * linearFromSrgb(c.r) + 0.7152 * linearFromSrgb(c.g) + 0.0722 * linearFromSrgb(c.b);
}

} // namespace tintwell
