// Legibility of one page colour on another, as WCAG 2.x measures it.
//
// Plain C++ with no GUI dependency: a window can show, for each link colour,
// how well it reads on the page background.
#pragma once

#include "Colour.h"

#include <string>

namespace tintwell {

// Relative luminance of an 8-bit sRGB colour, 0.0 (black) to 1.0 (white).
double relativeLuminance(Rgb c) noexcept;

// Contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05): 1.0 for
// equal colours up to 21.0 for black on white. The order of a and b does not matter.
double contrastRatio(Rgb a, Rgb b) noexcept;

// WCAG 2.x minimum ratios.
inline constexpr double kContrastLargeText = 3.0; // AA for large text, and for UI parts
inline constexpr double kContrastAA = 4.5;        // AA for body text
inline constexpr double kContrastAAA = 7.0;       // AAA for body text

// Whether a ratio reaches a minimum. Compares the exact ratio: 4.4999 fails 4.5.
constexpr bool meetsContrast(double ratio, double minimum) noexcept {
  return ratio >= minimum;
}

// The ratio as text, "4.54:1": two decimals, cut off rather than rounded, so the
// text never shows more contrast than there is. A ratio of 4.4999 reads
// "4.49:1", never "4.50:1", and for every minimum with at most two decimals the
// text reaches the minimum exactly when meetsContrast() says so.
std::string formatContrast(double ratio);

} // namespace tintwell
