// Building the two output texts and committing typical field text.
#include "Colour.h"
#include "Contrast.h"
#include "Oklch.h"
#include "Output.h"
#include "Page.h"
#include "PageFix.h"
#include "Scrim.h"
#include "Vision.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

using namespace tintwell;

namespace {

Palette samplePalette() {
  Palette p;
  for (std::size_t i = 0; i < kChannelCount; ++i)
    p.setChannel(i, static_cast<std::uint8_t>(i * 17));
  return p;
}

void BM_BodyTag(benchmark::State &state) {
  const Palette p = samplePalette();
  for (auto _ : state)
    benchmark::DoNotOptimize(bodyTag(p));
}
BENCHMARK(BM_BodyTag);

void BM_StyleBlock(benchmark::State &state) {
  const Palette p = samplePalette();
  for (auto _ : state)
    benchmark::DoNotOptimize(styleBlock(p));
}
BENCHMARK(BM_StyleBlock);

void BM_CommitText(benchmark::State &state) {
  const char *inputs[] = {"0", "7", "128", "255", "007", "300", ""};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(commitText(inputs[i]));
    i = (i + 1) % std::size(inputs);
  }
}
BENCHMARK(BM_CommitText);

// The Contrast window on every slider step while a picture is shown: the
// largest preview picture (150 by 150) under each of the four sample words.
void BM_PictureContrastSpread(benchmark::State &state) {
  std::vector<Rgb> seen;
  for (int i = 0; i < 150 * 150; ++i)
    seen.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13),
                    static_cast<std::uint8_t>(i * 3)});
  const Rgb ink{200, 0, 40};
  for (auto _ : state)
    benchmark::DoNotOptimize(contrastSpread(ink, seen));
}
BENCHMARK(BM_PictureContrastSpread);

// Fix: a link that must pass against Back and against Text.
void BM_NearestPassingLightness(benchmark::State &state) {
  const std::vector<ContrastNeed> needs{{{255, 255, 255}, kContrastAA}, {{0, 0, 0}, 3.0}};
  for (auto _ : state)
    benchmark::DoNotOptimize(nearestPassingLightness({255, 0, 0}, needs));
}
BENCHMARK(BM_NearestPassingLightness);

// --- Fix over the picture: the largest preview picture, 150 by 150 ---------------
//
// Two pictures: light noise (200..255 on every channel), over which a blue link
// darkens until it reads, and full-range noise, over which nothing reads and
// the search reports the best ratio there is. Each is searched three ways, side
// by side: the program's search (one pass over the pixels), the same answer
// from sorted luminances and a binary search per step, and two plain scans
// that visit every pixel for every lightness step.

std::vector<Rgb> noisePicture(int lo, int hi) {
  std::mt19937 rng(150);
  std::uniform_int_distribution<int> channel(lo, hi);
  std::vector<Rgb> p;
  for (int i = 0; i < 150 * 150; ++i)
    p.push_back({static_cast<std::uint8_t>(channel(rng)), static_cast<std::uint8_t>(channel(rng)),
                 static_cast<std::uint8_t>(channel(rng))});
  return p;
}

const std::vector<Rgb> &picture(std::int64_t which) {
  static const std::vector<Rgb> light = noisePicture(200, 255), full = noisePicture(0, 255);
  return which == 0 ? light : full;
}

constexpr Rgb kInk{0x66, 0x99, 0xFF};
constexpr Rgb kBack{255, 255, 255};

void BM_FixOverPicture(benchmark::State &state) {
  const std::vector<Rgb> &seen = picture(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(nearestLightnessOverPicture(kInk, seen, kBack));
}
BENCHMARK(BM_FixOverPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same answer by brute force: for every step the lowest ratio over all
// pixels, either through contrastRatio() per pixel or over luminances worked
// out once beforehand.
template <typename Lowest> PictureFix scanSteps(Rgb colour, Lowest lowest) {
  PictureFix fix{std::nullopt, colour, lowest(colour)};
  if (fix.lowest >= kContrastAA) {
    fix.colour = colour;
    return fix;
  }
  double nearest = std::numeric_limits<double>::infinity();
  for (const Rgb c : lightnessSteps(colour)) {
    const double low = lowest(c);
    if (low >= kContrastAA && oklabDistance(colour, c) < nearest) {
      nearest = oklabDistance(colour, c);
      fix.colour = c;
    }
    if (low > fix.lowest) {
      fix.lowest = low;
      fix.best = c;
    }
  }
  return fix;
}

void BM_FixOverPicture_ScanContrastRatio(benchmark::State &state) {
  const std::vector<Rgb> &seen = picture(state.range(0));
  const auto lowest = [&seen](Rgb ink) {
    double low = contrastRatio(ink, kBack);
    for (const Rgb c : seen)
      low = std::min(low, contrastRatio(ink, c));
    return low;
  };
  for (auto _ : state)
    benchmark::DoNotOptimize(scanSteps(kInk, lowest));
}
BENCHMARK(BM_FixOverPicture_ScanContrastRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FixOverPicture_ScanLuminances(benchmark::State &state) {
  const std::vector<Rgb> &seen = picture(state.range(0));
  for (auto _ : state) {
    std::vector<double> under;
    under.reserve(seen.size() + 1);
    for (const Rgb c : seen)
      under.push_back(relativeLuminance(c));
    under.push_back(relativeLuminance(kBack));
    const auto lowest = [&under](Rgb ink) {
      const double y = relativeLuminance(ink);
      double low = std::numeric_limits<double>::infinity();
      for (const double u : under)
        low = std::min(low, y > u ? (y + 0.05) / (u + 0.05) : (u + 0.05) / (y + 0.05));
      return low;
    };
    benchmark::DoNotOptimize(scanSteps(kInk, lowest));
  }
}
BENCHMARK(BM_FixOverPicture_ScanLuminances)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The strongest plain alternative: the luminances sorted once, and for every
// step a binary search for its neighbours.
void BM_FixOverPicture_SortAndSearch(benchmark::State &state) {
  const std::vector<Rgb> &seen = picture(state.range(0));
  for (auto _ : state) {
    std::vector<double> under;
    under.reserve(seen.size() + 1);
    for (const Rgb c : seen)
      under.push_back(relativeLuminance(c));
    under.push_back(relativeLuminance(kBack));
    std::sort(under.begin(), under.end());
    const auto lowest = [&under](Rgb ink) {
      const double y = relativeLuminance(ink);
      const auto above = std::lower_bound(under.begin(), under.end(), y);
      double low = std::numeric_limits<double>::infinity();
      if (above != under.end()) low = (*above + 0.05) / (y + 0.05);
      if (above != under.begin()) low = std::min(low, (y + 0.05) / (*std::prev(above) + 0.05));
      return low;
    };
    benchmark::DoNotOptimize(scanSteps(kInk, lowest));
  }
}
BENCHMARK(BM_FixOverPicture_SortAndSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The colour-vision preview filters every pixel of the shown picture.
// Fix page on three pages: the first page (Back stays), a mid-grey Back
// (Back has to move), AAA on the first page (no page passes).
Palette fixPageSample(std::int64_t which) {
  Palette p = kInitialPalette;
  if (which == 1) p[Slot::Back] = {0x77, 0x77, 0x77};
  return p;
}

void BM_FixPage(benchmark::State &state) {
  const Palette p = fixPageSample(state.range(0));
  const double level = state.range(0) == 2 ? kContrastAAA : kContrastAA;
  for (auto _ : state)
    benchmark::DoNotOptimize(fixPage(p, level));
}
BENCHMARK(BM_FixPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same page by brute force over the same grid, with Back kept: every Text
// step, and for each every step of each link, on luminances worked out once.
void BM_FixPage_BruteForce(benchmark::State &state) {
  const Palette p = fixPageSample(0);
  struct Options {
    std::vector<double> luminance, distance;
  };
  const auto optionsOf = [](Rgb from) {
    Options o;
    std::vector<Rgb> all = lightnessSteps(from);
    all.push_back(from);
    for (const Rgb c : all) {
      o.luminance.push_back(relativeLuminance(c));
      o.distance.push_back(oklabDistance(from, c));
    }
    return o;
  };
  const auto ratio = [](double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
  };
  for (auto _ : state) {
    const double yb = relativeLuminance(p[Slot::Back]);
    const Options text = optionsOf(p[Slot::Text]);
    std::vector<Options> links;
    for (const Slot s : kLinkSlots)
      links.push_back(optionsOf(p[s]));
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t t = 0; t < text.luminance.size(); ++t) {
      if (ratio(text.luminance[t], yb) < kContrastAA) continue;
      double d = text.distance[t];
      for (const Options &link : links) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t l = 0; l < link.luminance.size(); ++l)
          if (ratio(link.luminance[l], yb) >= kContrastAA &&
              ratio(link.luminance[l], text.luminance[t]) >= kLinkAgainstText)
            nearest = std::min(nearest, link.distance[l]);
        d += nearest;
      }
      best = std::min(best, d);
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_FixPage_BruteForce)->Unit(benchmark::kMillisecond);

// The lightest scrim over a 150x150 photograph's kind of picture (smooth
// areas with grain) for four light words on a dark Back, beside the plain scan
// of every tint and opacity through contrastRatio() per pixel and word.
const std::vector<Rgb> &scrimPicture() {
  static const std::vector<Rgb> seen = [] {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> grain(-12, 12);
    std::vector<Rgb> v;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 150; ++x) {
        const auto channel = [&](double f, double phase) {
          const double base = 128 + 100 * std::sin(x * f + phase) * std::cos(y * f * 0.7 - phase);
          return static_cast<std::uint8_t>(std::clamp(base + grain(rng), 0.0, 255.0));
        };
        v.push_back({channel(0.05, 0.3), channel(0.037, 1.1), channel(0.061, 2.0)});
      }
    return v;
  }();
  return seen;
}

constexpr Rgb kScrimBack{0x10, 0x20, 0x40};
const std::vector<Rgb> kScrimWords{
    {0xF0, 0xF0, 0xF0}, {0x99, 0xCC, 0xFF}, {0xFF, 0xCC, 0x66}, {0xFF, 0x99, 0xCC}};

void BM_Scrim(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(fitScrim(scrimPicture(), kScrimBack, kScrimWords));
}
BENCHMARK(BM_Scrim)->Unit(benchmark::kMillisecond);

void BM_Scrim_Scan(benchmark::State &state) {
  const std::vector<Rgb> &seen = scrimPicture();
  for (auto _ : state) {
    int least = 101;
    for (const Rgb tint : {kScrimBack, Rgb{0, 0, 0}, Rgb{255, 255, 255}})
      for (int a = 0; a < least; ++a) {
        bool reads = true;
        for (std::size_t i = 0; reads && i < seen.size(); ++i)
          for (const Rgb w : kScrimWords)
            reads = reads && contrastRatio(w, underScrim(seen[i], tint, a)) >= kContrastAA;
        if (reads) {
          least = a;
          break;
        }
      }
    benchmark::DoNotOptimize(least);
  }
}
BENCHMARK(BM_Scrim_Scan)->Unit(benchmark::kMillisecond);

void BM_SimulateVision(benchmark::State &state) {
  std::uint8_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        simulateVision({v, static_cast<std::uint8_t>(v * 3), 77}, Vision::Deuteranopia));
    ++v;
  }
}
BENCHMARK(BM_SimulateVision);

} // namespace

// A full history: the edits of a long session, each a step of its own (a
// slider change, a field, a word, a picture). Reports the heap the history
// takes (bytes, and bytes a step) and the time one edit takes once the
// oldest steps go.
static void BM_PageHistoryFull(benchmark::State &state) {
  std::mt19937 rng(7);
  const auto edit = [&rng](tintwell::PageModel &m, std::size_t i) {
    switch (i % 4) {
    case 0: m.setChannel(rng() % 15, static_cast<std::uint8_t>(rng())); break;
    case 1: m.commitField(rng() % 15, std::to_string(rng() % 256)); break;
    case 2: m.setWordShown(rng() % 4, rng() % 2 == 0); break;
    default: m.setPicture(1 + rng() % 50); break;
    }
  };
  const std::size_t heapBefore = mallinfo2().uordblks;
  auto model = std::make_unique<tintwell::PageModel>();
  for (std::size_t i = 0; model->stepCount() < tintwell::PageModel::kDefaultDepth; ++i)
    edit(*model, i);
  const std::size_t heap = mallinfo2().uordblks - heapBefore;
  std::size_t i = 0;
  for (auto _ : state)
    edit(*model, i++);
  state.counters["steps"] = static_cast<double>(model->stepCount());
  state.counters["heap_bytes"] = static_cast<double>(heap);
  state.counters["bytes_per_step"] =
      static_cast<double>(heap) / static_cast<double>(tintwell::PageModel::kDefaultDepth);
}
BENCHMARK(BM_PageHistoryFull);
