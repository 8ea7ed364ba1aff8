#include "Scrim.h"

#include "Srgb.h"

#include <algorithm>
#include <limits>
#include <optional>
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

// Whether every pixel under the scrim reads against every word; where one
// does not, `failed` is set to it. Each channel's value under the scrim,
// weighted as relativeLuminance() weighs it, comes from a table of 256, so a
// pixel costs three look-ups. The pixel that failed last is tried first, on
// its own: from one opacity to the next it is usually the one that fails
// again, and then neither the table nor the scan is needed.
bool readsUnder(std::span<const Rgb> seen, Rgb scrim, int hundredths, const Words &words,
                std::optional<Rgb> &failed) {
  if (failed && !words.readOn(relativeLuminance(underScrim(*failed, scrim, hundredths))))
    return false;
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
  const auto first = std::find_if_not(seen.begin(), seen.end(), reads);
  if (first == seen.end()) return true;
  failed = *first;
  return false;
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
    std::optional<Rgb> failed;
    for (int a = 0; a < least; ++a)
      if (readsUnder(seen, tint.colour, a, w, failed)) {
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
