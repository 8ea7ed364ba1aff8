#include "Fit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>

using tintwell::pictures::fitToBox;
using tintwell::pictures::scaledSide;

namespace {

struct FitCase {
  int w, h, width, height;
};

class FitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTable, MatchesTheTable) {
  const FitCase c = GetParam();
  const auto fit = fitToBox(c.w, c.h);
  EXPECT_EQ(fit.width, c.width) << c.w << "x" << c.h;
  EXPECT_EQ(fit.height, c.height) << c.w << "x" << c.h;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitTable,
    ::testing::Values(FitCase{300, 200, 150, 100},   // wide
                      FitCase{200, 400, 75, 150},    // tall
                      FitCase{151, 151, 150, 150},   // square just over the box
                      FitCase{150, 150, 150, 150},   // exactly the box
                      FitCase{100, 60, 100, 60},     // small: never enlarged
                      FitCase{1000, 3, 150, 0},      // truncation makes it vanish
                      FitCase{84, 200, 62, 150},     // 64-bit product lands just below 63
                      FitCase{66, 180, 55, 150},     // 53-bit arithmetic would give 54
                      FitCase{151, 100, 150, 99},    // wide, height under the box
                      FitCase{100, 151, 99, 150},    // tall, width under the box
                      FitCase{0, 0, 0, 0},           // empty picture
                      FitCase{0, 500, 0, 150},       // zero width, tall
                      FitCase{500, 0, 150, 0},       // zero height, wide: no division by zero
                      FitCase{-5, 40, 0, 40},        // negative sizes count as zero
                      FitCase{65535, 1, 150, 0},     // JPEG's largest side
                      FitCase{1, 2147483647, 0, 150} // int's largest side
                      ));

TEST(ScaledSide, RefusesArgumentsOutsideItsDomain) {
  EXPECT_EQ(scaledSide(0, 10), 0);
  EXPECT_EQ(scaledSide(5, 0), 0);
  EXPECT_EQ(scaledSide(11, 10), 0);
  EXPECT_EQ(scaledSide(10, 10), 150);
}

// The x87 extended type computes exactly what the preview does; compare against it where the
// compiler's long double is that type.
#if LDBL_MANT_DIG == 64
long long reference(long long small, long long large) {
  volatile long double q = static_cast<long double>(small) / static_cast<long double>(large);
  volatile long double p = q * 150.0L;
  return static_cast<long long>(p);
}
#endif

TEST(ScaledSide, AgreesWithExtendedPrecisionOnAllSmallSizes) {
#if LDBL_MANT_DIG == 64
  for (long long large = 1; large <= 1600; ++large)
    for (long long small = 0; small <= large; ++small)
      ASSERT_EQ(scaledSide(small, large), reference(small, large)) << small << "/" << large;
#else
  GTEST_SKIP() << "long double is not the 64-bit-significand type here";
#endif
}

TEST(ScaledSide, AgreesWithExtendedPrecisionOnRandomLargeSizes) {
#if LDBL_MANT_DIG == 64
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 2'000'000; ++i) {
    const int bits = 1 + static_cast<int>(random() % 62);
    const long long large = 1 + static_cast<long long>(random() >> (64 - bits));
    const long long small =
        static_cast<long long>(random() % static_cast<unsigned long long>(large + 1));
    ASSERT_EQ(scaledSide(small, large), reference(small, large)) << small << "/" << large;
  }
#else
  GTEST_SKIP() << "long double is not the 64-bit-significand type here";
#endif
}

} // namespace
