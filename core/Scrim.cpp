#include "Scrim.h"

#include "Srgb.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tintwell {

Rgb underScrim(Rgb pixel, Rgb scrim, int hundredths) noexcept {
  const int a = std::clamp(hundredths, 0, 100);
  const auto mix = [a](std::uint8_t s, std::uint8_t p) {
    return static_cast<std::uint8_t>((a * s + (100 - a) * p + 50) / 100);
  };
  return {mix(scrim.r, pixel.r), mix(scrim.g, pixel.g), mix(scrim.b, pixel.b)};
}

namespace {

// The words' luminances, and whether a luminance reads against every one.
struct Words {
  std::vector<double> luminance;
  double minimum;
  bool readOn(double y) const noexcept {
    for (const double w : luminance) {
      const double hi = std::max(w, y), lo = std::min(w, y);
      if (!meetsContrast((hi + 0.05) / (lo + 0.05), minimum)) return false;
    }
    return true;
  }
};

// Whether every pixel under the scrim reads against every word. Each
// channel's value under the scrim, weighted as relativeLuminance() weighs
// it, comes from a table of 256, so a pixel costs three look-ups.
bool readsUnder(std::span<const Rgb> seen, Rgb scrim, int hundredths, const Words &words) {
  std::array<std::array<double, 256>, 3> weighted{};
  constexpr std::array<double, 3> kWeight{0.2126, 0.7152, 0.0722};
  for (int v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    const Rgb shown = underScrim({value, value, value}, scrim, hundredths);
    weighted[0][v] = kWeight[0] * linearFromSrgb(shown.r);
    weighted[1][v] = kWeight[1] * linearFromSrgb(shown.g);
    weighted[2][v] = kWeight[2] * linearFromSrgb(shown.b);
  }
  const auto reads = [&](Rgb c) {
    return words.readOn(weighted[0][c.r] + weighted[1][c.g] + weighted[2][c.b]);
  };
  return std::all_of(seen.begin(), seen.end(), reads);
}

} // namespace

ScrimFit fitScrim(std::span<const Rgb> seen, Rgb back, std::span<const Rgb> words, double minimum) {
  Words w{{}, minimum};
  for (const Rgb c : words)
    w.luminance.push_back(relativeLuminance(c));
  const std::array<Scrim, 3> tints{{{ScrimTint::Back, back, 0},
                                    {ScrimTint::Black, {0, 0, 0}, 0},
                                    {ScrimTint::White, {255, 255, 255}, 0}}};
  ScrimFit fit;
  int least = 101;
  for (const Scrim &tint : tints) {
    for (int a = 0; a < least; ++a)
      if (readsUnder(seen, tint.colour, a, w)) {
        least = a;
        fit.scrim = Scrim{tint.tint, tint.colour, a};
        break;
      }
  }
  if (fit.scrim) return fit;
  // The word that reads worst on the tint that suits it best, where even
  // that is below the minimum; else the words need different tints.
  double worst = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < words.size(); ++i) {
    double best = 0;
    for (const Scrim &tint : tints)
      best = std::max(best, contrastRatio(words[i], tint.colour));
    if (best < worst && !meetsContrast(best, minimum)) {
      worst = best;
      fit.word = i;
    }
  }
  return fit;
}

std::string scrimText(const Scrim &s) {
  const char *name = s.tint == ScrimTint::Back    ? "Back's colour"
                     : s.tint == ScrimTint::Black ? "black"
                                                  : "white";
  return std::string("Scrim: ") + name + " at " + std::to_string(s.hundredths) + " %";
}

} // namespace tintwell
