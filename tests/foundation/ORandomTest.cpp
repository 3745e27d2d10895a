// The random number generator: ranges kept, sequences set by the seed alone,
// the known values of the standard seed, and the shared RandomInt instance.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/ORandom.h"

namespace {

TEST(CRandom, IntRangeStaysInsideItsBounds) {
  CRandom r(1802, 9373);
  std::set<int32_t> seen;
  for (int n = 0; n < 20000; n++) {
    int32_t v = r.IntRange(1, 32767);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 32767);
    seen.insert(v);
    EXPECT_EQ(r.IntRange(5, 5), 5);
    int32_t tag = r.IntRange(32767, 2147483647);
    ASSERT_GE(tag, 32767);
  }
  EXPECT_GT(seen.size(), 10000u);  // spread over the range, not stuck
}

TEST(CRandom, SequencesDependOnlyOnTheSeed) {
  CRandom a(1802, 9373), b(1802, 9373), c(100, 200);
  bool differs = false;
  for (int n = 0; n < 100; n++) {
    double x = a.Uniform();
    EXPECT_EQ(x, b.Uniform());
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    if (x != c.Uniform()) differs = true;
  }
  EXPECT_TRUE(differs);
  // Seeds out of range fall back to the standard pair.
  CRandom d(-1, 5), e(1802, 9373);
  EXPECT_EQ(d.Uniform(), e.Uniform());
}

TEST(CRandom, KnownFirstValuesOfTheStandardSeed) {
  // With the standard seeds the generator's 20001st to 20006th numbers, times
  // 4096 squared, are the well-known checking values of this generator.
  CRandom r(1802, 9373);
  for (int n = 0; n < 20000; n++) r.Uniform();
  const double expected[6] = {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0};
  for (double e : expected) EXPECT_EQ(std::floor(r.Uniform() * 4096.0 * 4096.0), e);
}

TEST(CRandom, UniformRangeAndNormal) {
  CRandom r(17, 42);
  double sum = 0;
  for (int n = 0; n < 5000; n++) {
    double v = r.UniformRange(2, 4);
    ASSERT_GE(v, 2.0);
    ASSERT_LE(v, 4.0);
    sum += r.Normal(10.0, 2.0);
  }
  EXPECT_NEAR(sum / 5000, 10.0, 0.2);
}

TEST(RandomInt, MakesOneInstanceAndDrawsFromIt) {
  int32_t first = RandomInt(1, 32767);
  ASSERT_NE(gRandom, nullptr);
  CRandom* instance = gRandom;
  CRandom copy = *instance;
  int32_t expected = copy.IntRange(100, 300);
  EXPECT_EQ(RandomInt(100, 300), expected);
  EXPECT_EQ(gRandom, instance);
  EXPECT_GE(first, 1);
}

}  // namespace
