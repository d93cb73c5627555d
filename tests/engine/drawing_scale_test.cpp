// The drawing resolution of the page, fed with made-up frame times: the
// device's ratio while frames keep their time, lowered step by step while
// they miss it, raised again when there is room, and slower to try again
// after a raise that failed.
#include <gtest/gtest.h>

#include "engine/drawing_scale.h"

namespace {

using Engine::DrawingScale;

// n frames of the given length; how many of them changed the ratio.
int Feed(DrawingScale& scale, int n, double seconds) {
    int changes = 0;
    for (int i = 0; i < n; ++i) changes += scale.Frame(seconds) ? 1 : 0;
    return changes;
}

constexpr double kOnTime = 1.0 / 60, kSlow = 0.040;

TEST(DrawingScale, StartsAtTheDevicesRatioUpToThreeAndStaysWhileFramesKeepTime) {
    for (auto [device, want] :
         {std::pair{1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}, {4.0, 3.0f}, {0.5, 1.0f}, {-1.0, 1.0f}}) {
        DrawingScale scale;
        scale.SetDevice(device);
        EXPECT_EQ(scale.Ratio(), want) << device;
        EXPECT_EQ(Feed(scale, 600, kOnTime), 0) << device;
        EXPECT_EQ(scale.Ratio(), want) << device;
        EXPECT_EQ(scale.Reason(), "");
    }
}

TEST(DrawingScale, SlowFramesLowerItAWindowAtATimeDownToOneAndRoomRaisesItBack) {
    DrawingScale scale;
    scale.SetDevice(3);
    // Four misses in a window are noise; five lower it.
    EXPECT_EQ(Feed(scale, 26, kOnTime) + Feed(scale, 4, kSlow), 0);
    EXPECT_EQ(scale.Ratio(), 3.0f);
    EXPECT_EQ(Feed(scale, 25, kOnTime), 0);
    EXPECT_EQ(Feed(scale, 5, kSlow), 1);
    EXPECT_FLOAT_EQ(scale.Ratio(), 2.4f);
    EXPECT_NE(scale.Reason().find("5 of 30 frames"), std::string::npos) << scale.Reason();
    // Every slow window one step more, never below one pixel a CSS pixel.
    EXPECT_EQ(Feed(scale, 30 * 10, kSlow), 4);  // 1.92, 1.54, 1.23, 1
    EXPECT_EQ(scale.Ratio(), 1.0f);
    // Room again: a step up after four quiet windows, then the next.
    EXPECT_EQ(Feed(scale, 30 * 3, kOnTime), 0);
    EXPECT_EQ(Feed(scale, 30, kOnTime), 1);
    EXPECT_FLOAT_EQ(scale.Ratio(), 1.25f);
    EXPECT_EQ(Feed(scale, 30 * 40, kOnTime), 4);  // 1.56, 1.95, 2.44, 3
    EXPECT_EQ(scale.Ratio(), 3.0f) << "back to the device's, not past it";
}

TEST(DrawingScale, ARaiseTheNextWindowUndoesDoublesTheWaitBeforeTheNext) {
    DrawingScale scale;
    scale.SetDevice(2);
    Feed(scale, 30, kSlow);  // 1.6
    ASSERT_FLOAT_EQ(scale.Ratio(), 1.6f);
    // Four quiet windows, a raise to 2, and at 2 it misses again.
    EXPECT_EQ(Feed(scale, 30 * 4, kOnTime), 1);
    EXPECT_EQ(Feed(scale, 30, kSlow), 1);
    ASSERT_FLOAT_EQ(scale.Ratio(), 1.6f);
    // Now eight quiet windows before the next try.
    EXPECT_EQ(Feed(scale, 30 * 7, kOnTime), 0);
    EXPECT_EQ(Feed(scale, 30, kOnTime), 1);
    EXPECT_EQ(scale.Ratio(), 2.0f);
}

TEST(DrawingScale, APauseIsNoFrameAndANewDeviceStartsAfresh) {
    DrawingScale scale;
    scale.SetDevice(3);
    // Slow frames around a hidden page's gaps: the gaps are not counted.
    for (int i = 0; i < 29; ++i) scale.Frame(i % 2 ? kOnTime : 6.0);
    EXPECT_EQ(scale.Ratio(), 3.0f);
    Feed(scale, 30, kSlow);
    ASSERT_LT(scale.Ratio(), 3.0f);
    scale.SetDevice(2);
    EXPECT_EQ(scale.Ratio(), 2.0f);
    EXPECT_EQ(scale.Reason(), "");
}

}  // namespace
