// The elementary functions the game's state is computed with (the same bits
// on every host): within a float's last bit of the true value over the
// ranges the game uses, and the edge values as the C library has them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/same_math.h"

namespace {

using namespace Platform::Math;

// Distance in float steps between what we give and the true value.
double Ulps(float ours, double truth) {
    float t = static_cast<float>(truth);
    double step = std::nextafter(std::fabs(t), std::numeric_limits<float>::infinity()) - std::fabs(t);
    return std::fabs(static_cast<double>(ours) - truth) / step;
}

TEST(SameMath, WithinAFloatsLastBitOfTheTrueValue) {
    double worst[5] = {};
    for (int i = -200000; i <= 200000; ++i) {
        float x = static_cast<float>(i) * 0.0005f;  // -100 to 100 radians
        worst[0] = std::max(worst[0], Ulps(Sin(x), std::sin(static_cast<double>(x))));
        worst[1] = std::max(worst[1], Ulps(Cos(x), std::cos(static_cast<double>(x))));
        float e = x * 0.85f;  // exp up to e^85, near the largest float
        worst[2] = std::max(worst[2], Ulps(Exp(e), std::exp(static_cast<double>(e))));
        float a = static_cast<float>(i) / 200000.0f;
        worst[3] = std::max(worst[3], Ulps(Asin(a), std::asin(static_cast<double>(a))));
        float y = std::cos(x) * 3.0f, z = std::sin(x * 1.3f) * 2.0f;
        worst[4] = std::max(worst[4], Ulps(Atan2(y, z), std::atan2(static_cast<double>(y), static_cast<double>(z))));
    }
    const char* names[] = {"Sin", "Cos", "Exp", "Asin", "Atan2"};
    for (int f = 0; f < 5; ++f) EXPECT_LE(worst[f], 1.0) << names[f];
}

TEST(SameMath, EdgeValuesAreTheLibrarysOwn) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Sin(0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(Sin(-0.0f)));
    EXPECT_EQ(Cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Sin(inf)));
    EXPECT_TRUE(std::isnan(Cos(std::nanf(""))));
    EXPECT_EQ(Exp(0.0f), 1.0f);
    EXPECT_EQ(Exp(-inf), 0.0f);
    EXPECT_EQ(Exp(200.0f), inf);
    EXPECT_TRUE(std::isnan(Asin(1.5f)));
    EXPECT_EQ(Asin(1.0f), static_cast<float>(M_PI / 2));
    struct Case {
        float y, x;
    };
    for (Case c : {Case{0, 0}, Case{-0.0f, 0}, Case{0, -0.0f}, Case{-0.0f, -0.0f}, Case{1, 0}, Case{-1, 0}, Case{0, -1},
                   Case{-0.0f, -1}, Case{inf, inf}, Case{-inf, -inf}, Case{inf, 1}, Case{1, -inf}, Case{3, 4}}) {
        EXPECT_EQ(Atan2(c.y, c.x), std::atan2(c.y, c.x)) << c.y << ", " << c.x;
        EXPECT_EQ(std::signbit(Atan2(c.y, c.x)), std::signbit(std::atan2(c.y, c.x))) << c.y << ", " << c.x;
    }
    EXPECT_EQ(Hypot(3, 4), 5.0f);
}

TEST(SameMath, AngleAxisIsTheRotationGlmMakes) {
    for (float angle : {0.0f, 0.3f, 1.5707964f, 3.1415927f, -2.0f, 10.0f}) {
        Platform::Quaternion ours = AngleAxis(angle, {0, 1, 0});
        Platform::Quaternion theirs = glm::angleAxis(angle, Platform::Vector3(0, 1, 0));
        EXPECT_NEAR(ours.w, theirs.w, 1e-7f);
        EXPECT_NEAR(ours.y, theirs.y, 1e-7f);
        EXPECT_EQ(ours.x, 0.0f);
    }
}

}  // namespace
