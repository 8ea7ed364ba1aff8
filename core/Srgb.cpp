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
      const double c = static_cast<double>(i) / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table[v];
}

std::uint8_t srgbFromLinear(double v) noexcept {
  if (!(v > 0.0)) return 0; // also NaN
  if (v >= 1.0) return 255;
  const double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

double relativeLuminance(Rgb c) noexcept {
  return 0.2126 * linearFromSrgb(c.r) + 0.7152 * linearFromSrgb(c.g) + 0.0722 * linearFromSrgb(c.b);
}

} // namespace tintwell
