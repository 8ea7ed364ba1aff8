#pragma once

// The preview's fit box: a picture is shown at most 150 by 150 pixels, scaled down with its
// aspect ratio kept and never enlarged, and drawn at that size times the screen's device pixel
// ratio. Plain C++, usable without Qt.

#include <cstdint>

namespace tintwell::pictures {

inline constexpr int kFitBox = 150;

// Device pixel ratios outside this range are taken as 1.
inline constexpr double kMinDevicePixelRatio = 0.25;
inline constexpr double kMaxDevicePixelRatio = 8.0;

// The largest side of a shown picture's raster: the fit box at the largest device pixel ratio.
inline constexpr int kMaxRasterSide = int(kFitBox * kMaxDevicePixelRatio);

struct FitSize {
  int width;
  int height;
};

// small * 150 / large as the preview computes it: the quotient small / large rounded to a 64-bit
// significand (round to nearest, ties to even), multiplied by 150 and rounded to 64 bits again,
// then truncated toward zero. Exact integer arithmetic, the same result on every platform.
// Requires 0 <= small <= large and 0 < large; returns 0 for anything else.
std::int64_t scaledSide(std::int64_t small, std::int64_t large);

// The size a picture of natural size w by h is shown at inside the fit box. Negative sizes count
// as 0; a zero side never divides by zero.
FitSize fitToBox(int w, int h);

} // namespace tintwell::pictures
