// Building the two output texts and committing typical field text.
#include "Colour.h"
#include "Output.h"

#include <benchmark/benchmark.h>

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

} // namespace
