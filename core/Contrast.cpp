#include "Contrast.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tintwell {

namespace {

// One sRGB channel, 0..255, on the linear light scale 0..1. WCAG 2.x gives
// the break of the sRGB curve as 0.03928; for 8-bit values it falls between
// 10 and 11 just like the 0.04045 of the sRGB standard, so both give the same table.
double linearise(std::uint8_t v) noexcept {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

const std::array<double, 256> &linearTable() noexcept {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = linearise(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

} // namespace

double relativeLuminance(Rgb c) noexcept {
  const auto &lin = linearTable();
  return 0.2126 * lin[c.r] + 0.7152 * lin[c.g] + 0.0722 * lin[c.b];
}

double contrastRatio(Rgb a, Rgb b) noexcept {
  double la = relativeLuminance(a);
  double lb = relativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

std::string formatContrast(double ratio) {
  if (!(ratio >= 0.0)) ratio = 0.0; // also NaN
  if (ratio > 1e6) ratio = 1e6;
  // The largest number of hundredths h with h / 100 <= ratio, decided with the
  // same comparison meetsContrast() makes, so text and verdict always agree.
  auto h = static_cast<long long>(std::floor(ratio * 100.0));
  while (static_cast<double>(h + 1) / 100.0 <= ratio)
    ++h;
  while (h > 0 && static_cast<double>(h) / 100.0 > ratio)
    --h;
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%lld.%02lld:1", h / 100, h % 100);
  return buf.data();
}

} // namespace tintwell
