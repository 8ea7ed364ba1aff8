// The lightest overlay that lets every word read over a picture.
//
// A scrim is one colour laid over the whole picture at an opacity: browsers
// draw it from `background: linear-gradient(c, c), url(...)`, compositing on
// the 8-bit sRGB values. Plain C++ with no GUI dependency.
#pragma once

#include "Colour.h"
#include "Contrast.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tintwell {

// Which colour the scrim lays over the picture.
enum class ScrimTint : std::uint8_t { Back, Black, White };

// A scrim of opacity hundredths / 100.
struct Scrim {
  ScrimTint tint = ScrimTint::Black;
  Rgb colour;
  int hundredths = 0; // 0..100
  friend bool operator==(const Scrim &, const Scrim &) = default;
};

// The pixel as it shows under the scrim: the scrim's colour laid over the
// pixel source-over, each channel round(a * scrim + (1 - a) * pixel) with
// a = hundredths / 100, halves rounded up.
Rgb underScrim(Rgb pixel, Rgb scrim, int hundredths) noexcept;

struct ScrimFit {
  // The scrim of least opacity (Back's colour, then black, then white among
  // equals) under which every word's lowest ratio over the picture reaches
  // the minimum; opacity 0 where the words read already. Nothing when even
  // an opaque scrim of each colour leaves a word below it ...
  std::optional<Scrim> scrim;
  // ... and then the word that stays below it even under the opaque scrim
  // that suits it best; nothing where each word has a scrim colour of its
  // own but no one suits them all.
  std::optional<std::size_t> word;
};

// The lightest scrim over `seen` (the picture's pixels as they show on Back,
// see overBackground()) for the words' colours.
ScrimFit fitScrim(std::span<const Rgb> seen, Rgb back, std::span<const Rgb> words,
                  double minimum = kContrastAA);

// "Scrim: black at 38 %".
std::string scrimText(const Scrim &s);

} // namespace tintwell
