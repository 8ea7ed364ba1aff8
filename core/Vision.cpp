/*
 * Recolours a colour pair as a viewer would see it, then measures the contrast of the result.
 * simulateVision() goes through linear light: the dichromacies by a matrix, achromatopsia by
 * luminance alone. contrastSeenWith() simulates both colours before contrastRatio() sees them, and
 * lowestContrastSeen() takes the minimum of that over kDichromacies.
 */
#include "Vision.h"

#include "Contrast.h"
#include "Srgb.h"

namespace tintwell {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al. (2009), severity 1.0; each row sums to 1, so greys stay grey.
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868},
                              {0.114503, 0.786281, 0.099216},
                              {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968},
                                {0.280085, 0.672501, 0.047413},
                                {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779},
                              {-0.078411, 0.930809, 0.147602},
                              {0.004733, 0.691367, 0.303900}}};

// The matrix works on linear light, so channels are decoded first and encoded last. Negative or
// over-range sums are clipped by srgbFromLinear(). Pure red under kProtanopia gives the linear
// sums 0.152, 0.115 and -0.004, which become (109, 95, 0).
Rgb applyMatrix(const Matrix &m, Rgb c) noexcept {
  const std::array<double, 3> lin{linearFromSrgb(c.r), linearFromSrgb(c.g), linearFromSrgb(c.b)};
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i)
    out[i] = srgbFromLinear(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2]);
  return {out[0], out[1], out[2]};
}

} // namespace

std::string_view visionName(Vision v) noexcept {
  switch (v) {
  case Vision::Normal: return "Normal vision";
  case Vision::Protanopia: return "Protanopia";
  case Vision::Deuteranopia: return "Deuteranopia";
  case Vision::Tritanopia: return "Tritanopia";
  case Vision::Achromatopsia: return "Achromatopsia";
  }
  return {};
}

Rgb simulateVision(Rgb c, Vision v) noexcept {
  switch (v) {
  case Vision::Normal: return c;
  case Vision::Protanopia: return applyMatrix(kProtanopia, c);
  case Vision::Deuteranopia: return applyMatrix(kDeuteranopia, c);
  case Vision::Tritanopia: return applyMatrix(kTritanopia, c);
  case Vision::Achromatopsia: {
    // Pure red has luminance 0.2126, which encodes to grey 127.
    const std::uint8_t grey = srgbFromLinear(relativeLuminance(c));
    return {grey, grey, grey};
  }
  }
  return c;
}

double contrastSeenWith(Rgb a, Rgb b, Vision v) noexcept {
  return contrastRatio(simulateVision(a, v), simulateVision(b, v));
}

SeenContrast lowestContrastSeen(Rgb a, Rgb b) noexcept {
  // Seeded with a measured ratio, so the result is real even if no later vision is lower.
  SeenContrast lowest{kDichromacies[0], contrastSeenWith(a, b, kDichromacies[0])};
  for (const Vision v : kDichromacies) {
    const double ratio = contrastSeenWith(a, b, v);
    if (ratio < lowest.ratio) lowest = {v, ratio};
  }
  return lowest;
}

} // namespace tintwell
