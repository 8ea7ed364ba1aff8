#include "Contrast.h"

#include "Oklch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace tintwell {

namespace {

double ratioOfLuminances(double la, double lb) noexcept {
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

} // namespace

double contrastRatio(Rgb a, Rgb b) noexcept {
  return ratioOfLuminances(relativeLuminance(a), relativeLuminance(b));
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
  return ContrastBackdrop(seen).spread(ink);
}

ContrastBackdrop::ContrastBackdrop(std::span<const Rgb> seen) {
  luminances_.reserve(seen.size());
  for (const Rgb c : seen)
    luminances_.push_back(relativeLuminance(c));
  std::sort(luminances_.begin(), luminances_.end());
}

PictureBackdrop::PictureBackdrop(std::span<const Rgba> pixels) {
  for (const Rgba &px : pixels) {
    if (px.a == 255)
      opaque_.push_back(relativeLuminance({px.r, px.g, px.b}));
    else if (px.a == 0)
      ++clear_;
    else
      seeThrough_.push_back(px);
  }
  std::sort(opaque_.begin(), opaque_.end());
}

ContrastBackdrop PictureBackdrop::over(Rgb back) const {
  std::vector<double> shown;
  shown.reserve(seeThrough_.size());
  for (const Rgba &px : seeThrough_)
    shown.push_back(relativeLuminance(overBackground(px, back)));
  std::sort(shown.begin(), shown.end());
  ContrastBackdrop backdrop;
  std::vector<double> &all = backdrop.luminances_;
  all.reserve(opaque_.size() + shown.size() + clear_);
  all.resize(opaque_.size() + shown.size());
  std::merge(opaque_.begin(), opaque_.end(), shown.begin(), shown.end(), all.begin());
  // Every clear pixel shows Back itself: one luminance, however many there are.
  const double backLuminance = relativeLuminance(back);
  all.insert(std::upper_bound(all.begin(), all.end(), backLuminance), clear_, backLuminance);
  return backdrop;
}

std::optional<ContrastSpread> ContrastBackdrop::spread(Rgb ink) const {
  if (luminances_.empty()) return std::nullopt;
  // The ratio falls as a background's luminance rises towards the ink's and
  // rises beyond it. So the backgrounds no lighter than the ink, from the
  // lightest down, give ascending ratios, and so do the lighter ones from the
  // darkest up: two sorted runs, whose k-th smallest ratio a binary search finds.
  const double li = relativeLuminance(ink);
  const auto split = static_cast<std::size_t>(
      std::upper_bound(luminances_.begin(), luminances_.end(), li) - luminances_.begin());
  const std::size_t na = split, nb = luminances_.size() - split;
  const auto a = [&](std::size_t j) { return ratioOfLuminances(li, luminances_[split - 1 - j]); };
  const auto b = [&](std::size_t j) { return ratioOfLuminances(li, luminances_[split + j]); };
  const auto smallest = [&](std::size_t k) {
    // i of the k + 1 smallest come from the first run: the least i with
    // enough of them, that is with a(i) no smaller than b(k - i).
    std::size_t lo = k + 1 > nb ? k + 1 - nb : 0;
    std::size_t hi = std::min(k + 1, na);
    while (lo < hi) {
      const std::size_t i = lo + (hi - lo) / 2;
      if (a(i) < b(k - i))
        lo = i + 1;
      else
        hi = i;
    }
    const std::size_t i = lo, j = k + 1 - lo;
    if (i == 0) return b(j - 1);
    if (j == 0) return a(i - 1);
    return std::max(a(i - 1), b(j - 1));
  };

  ContrastSpread s;
  s.lowest = smallest(0);
  const std::size_t mid = luminances_.size() / 2;
  s.median = smallest(mid);
  // With an even count, the mean of the two middle ratios.
  if (luminances_.size() % 2 == 0) s.median = (smallest(mid - 1) + s.median) / 2;
  return s;
}

std::vector<Rgb> lightnessSteps(Rgb colour, int steps) {
  const Oklch from = toOklch(colour);
  const int n = std::max(steps, 1);
  std::vector<Rgb> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i)
    out.push_back(fromOklch({static_cast<double>(i) / n, from.c, from.h}));
  return out;
}

std::optional<Rgb> nearestPassingLightness(Rgb colour, std::span<const ContrastNeed> needs) {
  const auto passes = [needs](Rgb c) {
    return std::all_of(needs.begin(), needs.end(), [c](const ContrastNeed &n) {
      return meetsContrast(contrastRatio(c, n.against), n.minimum);
    });
  };
  if (passes(colour)) return colour;

  // Black and white are among the steps, so a single need below 4.58:1 (the
  // square root of 21) always has an answer.
  std::optional<Rgb> best;
  double bestDistance = 0;
  for (const Rgb c : lightnessSteps(colour)) {
    if (!passes(c)) continue;
    const double d = oklabDistance(colour, c);
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

PictureFix nearestLightnessOverPicture(Rgb colour, std::span<const Rgb> seen, Rgb back,
                                       double minimum) {
  // The inks tried, the colour itself first, and their luminances in order, each once.
  std::vector<Rgb> inks{colour};
  const std::vector<Rgb> steps = lightnessSteps(colour);
  inks.insert(inks.end(), steps.begin(), steps.end());
  std::vector<double> levels;
  levels.reserve(inks.size());
  for (const Rgb c : inks)
    levels.push_back(relativeLuminance(c));
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

  // The ratio falls as a luminance comes nearer the ink's from either side,
  // so an ink's lowest ratio is against the nearest luminance below it or the
  // nearest at or above it. Each luminance the word may stand on falls
  // between two levels; per gap, the lowest and the highest that fall into it.
  // Gap g holds the luminances u with levels[g - 1] <= u < levels[g].
  const std::size_t gaps = levels.size() + 1;
  std::vector<double> gapLow(gaps, std::numeric_limits<double>::infinity());
  std::vector<double> gapHigh(gaps, -std::numeric_limits<double>::infinity());
  // A coarse index finds the gap without a binary search per pixel: bucket b
  // holds the luminances whose square root (spreading the dark ones, where
  // the levels crowd) lies in [b / kBuckets, (b + 1) / kBuckets), and
  // firstGap[b] counts the levels below every luminance in the bucket.
  constexpr std::size_t kBuckets = 1024;
  const auto bucket = [](double u) {
    return std::min(kBuckets - 1, static_cast<std::size_t>(std::sqrt(std::max(u, 0.0)) * kBuckets));
  };
  std::vector<std::size_t> firstGap(kBuckets + 1, 0);
  for (const double level : levels)
    ++firstGap[bucket(level) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b)
    firstGap[b] += firstGap[b - 1];
  const auto place = [&](double u) {
    std::size_t g = firstGap[bucket(u)];
    while (g < levels.size() && levels[g] <= u)
      ++g;
    gapLow[g] = std::min(gapLow[g], u);
    gapHigh[g] = std::max(gapHigh[g], u);
  };
  for (const Rgb c : seen)
    place(relativeLuminance(c));
  place(relativeLuminance(back));

  // For level j: the nearest luminance below it is the highest in gaps 0..j,
  // the nearest at or above it the lowest in gaps j+1 and up.
  std::vector<double> lowest(levels.size());
  double below = -std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < levels.size(); ++j) {
    below = std::max(below, gapHigh[j]);
    lowest[j] = std::isfinite(below) ? ratioOfLuminances(levels[j], below)
                                     : std::numeric_limits<double>::infinity();
  }
  double above = std::numeric_limits<double>::infinity();
  for (std::size_t j = levels.size(); j-- > 0;) {
    above = std::min(above, gapLow[j + 1]);
    if (std::isfinite(above)) lowest[j] = std::min(lowest[j], ratioOfLuminances(levels[j], above));
  }
  const auto lowestOf = [&](Rgb ink) {
    const double y = relativeLuminance(ink);
    return lowest[static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), y) -
                                           levels.begin())];
  };

  PictureFix fix{std::nullopt, colour, lowestOf(colour)};
  if (meetsContrast(fix.lowest, minimum)) {
    fix.colour = colour;
    return fix;
  }
  // The nearest passing step; while none passes, the best one (the nearest among equals).
  double bestDistance = 0;
  for (const Rgb c : steps) {
    const double low = lowestOf(c);
    const bool passes = meetsContrast(low, minimum);
    if (fix.colour ? !passes : !passes && low < fix.lowest) continue;
    const double d = oklabDistance(colour, c);
    if (passes && !fix.colour) {
      fix = {c, c, low};
      bestDistance = d;
    } else if (d < bestDistance || (!passes && low > fix.lowest)) {
      fix = {passes ? std::optional<Rgb>(c) : std::nullopt, c, low};
      bestDistance = d;
    }
  }
  return fix;
}

std::vector<ContrastNeed> fixNeeds(const Palette &page, Slot slot, double minimum) {
  if (slot == Slot::Back) return {};
  std::vector<ContrastNeed> needs{{page[Slot::Back], minimum}};
  if (slot != Slot::Text) needs.push_back({page[Slot::Text], kLinkAgainstText});
  return needs;
}

std::string minimumText(double minimum) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g:1", minimum);
  return buf;
}

} // namespace tintwell
