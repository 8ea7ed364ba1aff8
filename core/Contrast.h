// Legibility of one page colour on another, as WCAG 2.x measures it.
//
// Plain C++ with no GUI dependency: a window can show, for each link colour,
// how well it reads on the page background.
#pragma once

#include "Colour.h"
#include "Srgb.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tintwell {

// Contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05): 1.0 for
// equal colours up to 21.0 for black on white. The order of a and b does not matter.
double contrastRatio(Rgb a, Rgb b) noexcept;

// WCAG 2.x minimum ratios.
inline constexpr double kContrastLargeText = 3.0; // AA for large text, and for UI parts
inline constexpr double kContrastAA = 4.5;        // AA for body text
inline constexpr double kContrastAAA = 7.0;       // AAA for body text
// A link against the body text, for links told apart by colour alone (WCAG technique G183).
inline constexpr double kLinkAgainstText = 3.0;

// Whether a ratio reaches a minimum. Compares the exact ratio: 4.4999 fails 4.5.
constexpr bool meetsContrast(double ratio, double minimum) noexcept {
  return ratio >= minimum;
}

// The ratio as text, "4.54:1": two decimals, cut off rather than rounded, so the
// text never shows more contrast than there is. A ratio of 4.4999 reads
// "4.49:1", never "4.50:1", and for every minimum with at most two decimals the
// text reaches the minimum exactly when meetsContrast() says so.
std::string formatContrast(double ratio);

// --- a colour over a picture --------------------------------------------------

// One picture pixel with straight (not premultiplied) alpha: 0 is fully
// transparent, 255 opaque.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
};

// The colour seen where the pixel lies on the page background: a transparent
// pixel shows the background, a semi-transparent one is blended over it.
Rgb overBackground(Rgba pixel, Rgb back) noexcept;

// How a colour reads over many background colours.
struct ContrastSpread {
  double lowest = 0; // the weakest contrast anywhere
  double median = 0; // half the pixels give at least this much (with an even
                     // count, the mean of the two middle ratios)
};

// The spread of contrastRatio(ink, pixel) over the pixels; nothing when there
// are no pixels.
std::optional<ContrastSpread> contrastSpread(Rgb ink, std::span<const Rgb> seen);

// The same spread for many inks over one set of background colours: their
// luminances are sorted once, and each spread then takes a few binary searches.
class ContrastBackdrop {
public:
  explicit ContrastBackdrop(std::span<const Rgb> seen);
  std::optional<ContrastSpread> spread(Rgb ink) const;

private:
  friend class PictureBackdrop;
  ContrastBackdrop() = default;
  std::vector<double> luminances_; // ascending
};

// The backdrop a picture gives over a page background: its opaque pixels
// are sorted once, and each background then sorts only the pixels it shows
// through. over(back) is ContrastBackdrop of every overBackground(pixel, back).
class PictureBackdrop {
public:
  explicit PictureBackdrop(std::span<const Rgba> pixels);
  ContrastBackdrop over(Rgb back) const;

private:
  std::vector<double> opaque_;   // their luminances, ascending
  std::size_t clear_ = 0;        // fully transparent pixels: they show Back
  std::vector<Rgba> seeThrough_; // partly transparent
};

// --- moving a colour until it passes --------------------------------------------

// One minimum a colour has to reach against another colour.
struct ContrastNeed {
  Rgb against;
  double minimum = kContrastAA;
};

// What Fix asks of a slot's colour on the page: every word `minimum` against
// Back, and a link also kLinkAgainstText against Text. Nothing for Back.
std::vector<ContrastNeed> fixNeeds(const Palette &page, Slot slot, double minimum = kContrastAA);

// A minimum as the texts name it: "4.5:1", "3:1".
std::string minimumText(double minimum);

// The colour nearest to `colour` (by OKLab distance) that meets every need
// while keeping the colour's OKLCH hue: only the lightness moves, and the
// chroma only as far as sRGB forces it at the new lightness. The colour
// itself when it already passes; nothing when no lightness passes.
std::optional<Rgb> nearestPassingLightness(Rgb colour, std::span<const ContrastNeed> needs);

// The colours the searches try: 1001 steps of OKLCH lightness, 0 to 1 by
// thousandths (or `steps` + 1, 0 to 1 by 1 / `steps`), at the colour's hue and
// chroma (the chroma only as far as sRGB allows at each lightness). The first
// is black, the last white.
inline constexpr int kLightnessSteps = 1000;
std::vector<Rgb> lightnessSteps(Rgb colour, int steps = kLightnessSteps);

// --- moving a colour until it reads over a whole picture ------------------------

struct PictureFix {
  // The nearest lightness of the colour's hue (by OKLab distance, as above)
  // whose lowest ratio over every pixel and against the background reaches
  // the minimum; the colour itself when it already does; nothing when no
  // lightness does.
  std::optional<Rgb> colour;
  // The found colour, or when nothing reaches the minimum the lightness that
  // comes closest (the nearest one among equals) ...
  Rgb best;
  // ... and its lowest ratio over the pixels and the background.
  double lowest = 0;
};

// The word's colour moved until it reads on every pixel it may stand over:
// `seen` are the picture's pixels as they show on the background (see
// overBackground()), `back` the background itself, which also has to reach
// the minimum. One pass over the pixels files each luminance between the
// sorted luminances of the lightness steps, so no step needs a pass of its own.
PictureFix nearestLightnessOverPicture(Rgb colour, std::span<const Rgb> seen, Rgb back,
                                       double minimum = kContrastAA);

} // namespace tintwell
