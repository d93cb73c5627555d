// The random source: a seed gives the same sequence everywhere (replays and
// traces depend on it), and ranges keep to their bounds.
#include <gtest/gtest.h>

#include <climits>

#include "platform/random.h"

namespace {

TEST(Random, SeedFixesTheSequenceOnEveryPlatform) {
    // Pinned values: a change here breaks every recorded replay.
    Platform::Random::Seed(42);
    const int expected[] = {867926, 671209, 641435, 34755};
    for (int e : expected) EXPECT_EQ(Platform::Random::Range(0, 1000000), e);

    Platform::Random::Seed(7);
    int first = Platform::Random::Range(0, 1 << 30);
    float value = Platform::Random::Value();
    Platform::Random::Seed(7);
    EXPECT_EQ(Platform::Random::Range(0, 1 << 30), first);
    EXPECT_EQ(Platform::Random::Value(), value);
}

TEST(Random, RangesKeepToTheirBounds) {
    Platform::Random::Seed(1);
    EXPECT_EQ(Platform::Random::Range(5, 5), 5);  // empty range
    EXPECT_EQ(Platform::Random::Range(5, 2), 5);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int n = Platform::Random::Range(-3, 3);
        ASSERT_GE(n, -3);
        ASSERT_LT(n, 3);
        sawLow |= n == -3;
        sawHigh |= n == 2;
        int wide = Platform::Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
        float f = Platform::Random::Range(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
        float v = Platform::Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

}  // namespace
