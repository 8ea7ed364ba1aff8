#include "Contrast.h"

#include "Oklch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace tintwell {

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

Rgb overBackground(Rgba pixel, Rgb back) noexcept {
  const unsigned a = pixel.a;
  const auto mix = [a](std::uint8_t fg, std::uint8_t bg) {
    return static_cast<std::uint8_t>((fg * a + bg * (255u - a) + 127u) / 255u);
  };
  return {mix(pixel.r, back.r), mix(pixel.g, back.g), mix(pixel.b, back.b)};
}

std::optional<ContrastSpread> contrastSpread(Rgb ink, std::span<const Rgb> seen) {
  if (seen.empty()) return std::nullopt;
  std::vector<double> ratios;
  ratios.reserve(seen.size());
  for (const Rgb c : seen)
    ratios.push_back(contrastRatio(ink, c));

  ContrastSpread s;
  s.lowest = *std::min_element(ratios.begin(), ratios.end());
  const std::size_t mid = ratios.size() / 2;
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(mid), ratios.end());
  s.median = ratios[mid];
  if (ratios.size() % 2 == 0) {
    // The lower middle value is the largest of those below the upper one.
    const double lower =
        *std::max_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(mid));
    s.median = (lower + s.median) / 2;
  }
  return s;
}

std::optional<Rgb> nearestPassingLightness(Rgb colour, std::span<const ContrastNeed> needs) {
  const auto passes = [needs](Rgb c) {
    return std::all_of(needs.begin(), needs.end(), [c](const ContrastNeed &n) {
      return meetsContrast(contrastRatio(c, n.against), n.minimum);
    });
  };
  if (passes(colour)) return colour;

  // Every lightness in steps of a thousandth; black and white are among them,
  // so a single need below 4.58:1 (the square root of 21) always has an answer.
  const Oklch from = toOklch(colour);
  std::optional<Rgb> best;
  double bestDistance = 0;
  constexpr int kSteps = 1000;
  for (int i = 0; i <= kSteps; ++i) {
    const Rgb c = fromOklch({static_cast<double>(i) / kSteps, from.c, from.h});
    if (!passes(c)) continue;
    const double d = oklabDistance(colour, c);
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

} // namespace tintwell
