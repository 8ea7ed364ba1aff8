// Building the two output texts and committing typical field text.
#include "Colour.h"
#include "Contrast.h"
#include "Output.h"
#include "Vision.h"

#include <benchmark/benchmark.h>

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

// The colour-vision preview filters every pixel of the shown picture.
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
