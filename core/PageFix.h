// One fix for the whole page: every word readable on Back and every link told
// apart from Text, all at once, as near to the page as that can be.
//
// Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"
#include "Contrast.h"

#include <array>
#include <optional>

namespace tintwell {

// One pair of page colours and the ratio it has to reach.
struct ContrastPair {
  Slot word;
  Slot against;
  double minimum = kContrastAA;
  friend bool operator==(const ContrastPair &, const ContrastPair &) = default;
};

// What a page has to meet: Text, Link, VLink and ALink `minimum` against
// Back, then Link, VLink and ALink kLinkAgainstText against Text.
std::array<ContrastPair, 7> pagePairs(double minimum = kContrastAA);

// Whether the colours meet every pair of pagePairs(minimum).
bool pagePasses(const Palette &colours, double minimum = kContrastAA);

struct PageFix {
  // The passing page nearest to the given one; the page itself when it
  // passes already; nothing when no page passes.
  std::optional<Palette> colours;
  // Back had to move: no page with the given Back passes.
  bool backMoved = false;
  // The summed OKLab distance of the five colours from the given ones.
  double distance = 0;
  // When no page passes: the first pair of pagePairs() that cannot be met
  // together with the pairs before it.
  std::optional<ContrastPair> unmet;
};

// Every colour keeps its OKLCH hue and moves only in lightness, over the
// steps of lightnessSteps(colour, steps) (the chroma only as far as sRGB
// forces it), or stays as it is. Among the pages that meet every pair, the one with the
// least summed OKLab distance from `colours`. Back stays unless no page with
// this Back passes; then Back moves too.
//
// With a picture (its pixels as PictureBackdrop holds them), each word's
// lowest ratio over it, on the page's Back, has to reach the minimum too.
PageFix fixPage(const Palette &colours, double minimum = kContrastAA, int steps = kLightnessSteps,
                const PictureBackdrop *picture = nullptr);

} // namespace tintwell
