// Sideways steering by the pointer's drag, inside an exclusive x band.
#include <gtest/gtest.h>

#include "gameplay/SwipeController.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Project::Scripts::ToothPaste::SwipeController;

class SwipeControllerTest : public LevelTest {
protected:
    void LoadSteered(float axisSpeed, float minX, float maxX) {
        Load([&] {
            steered = &Object("Tube");
            auto& swipe = Attach<SwipeController>(*steered);
            Authored<float>(swipe, "axisSpeed") = axisSpeed;
            Authored<float>(swipe, "_minX") = minX;
            Authored<float>(swipe, "_maxX") = maxX;
        });
    }
    // One frame of pointer input (held unless released), of frameTime seconds.
    void Pointer(float x, bool down = false, bool held = true, float frameTime = 1.0f / 60.0f) {
        Engine::InputEvents in;
        in.pointer = {x, 300};
        in.pointerWentDown = down;
        in.pointerHeld = held;
        w.world.SetInput(in);
        w.world.RunFrame(frameTime);
    }
    float X() const { return steered->GetTransform().Position().x; }

    Platform::GameObject* steered = nullptr;
};

TEST_F(SwipeControllerTest, FiftyPixelDragWithAxisSpeedSixMovesFiveUnits) {
    LoadSteered(6, -10, 10);
    StartPlay();
    Pointer(100, true);
    EXPECT_EQ(X(), 0.0f) << "the press itself does not move";
    Pointer(150);
    EXPECT_NEAR(X(), 5.0f, 1e-4);
    Pointer(150);
    EXPECT_NEAR(X(), 5.0f, 1e-4) << "holding still moves nothing";
    Pointer(100);
    EXPECT_NEAR(X(), 0.0f, 1e-4);
}

TEST_F(SwipeControllerTest, MoveAtOrPastTheBandEdgeIsRefusedWhole) {
    // A one-second frame applies the whole drag, so candidates are exact.
    struct Case {
        float drag;
        float expected;
    };
    const Case cases[] = {
        {9, 9},    // inside
        {10, 0},   // onto _maxX: refused
        {-10, 0},  // onto _minX: refused
        {15, 0},   // past the edge: refused, not clamped
        {-8, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        LoadSteered(6, -10, 10);
        StartPlay();
        Pointer(100, true, true, 1);
        Pointer(100 + c.drag, false, true, 1);
        EXPECT_EQ(X(), c.expected);
        // The reference has moved on either way: the next drag starts from here.
        Pointer(99 + c.drag, false, true, 1);
        EXPECT_EQ(X(), c.expected - 1);
    }
}

TEST_F(SwipeControllerTest, PointerOutsidePlayIsIgnoredAndRecordsNoPress) {
    LoadSteered(6, -1000, 1000);
    Pointer(300, true, true, 1);
    Pointer(320, false, true, 1);
    EXPECT_EQ(X(), 0.0f) << "before the first tap";

    StartPlay();
    // Still held from before play: measured from the reference never recorded, (0, 0, 0).
    Pointer(310, false, true, 1);
    EXPECT_EQ(X(), 310.0f);

    level->levelSwitching = LevelSystem::FinishWin;
    level->LevelControlling();
    Pointer(0, true, true, 1);
    Pointer(50, false, true, 1);
    EXPECT_EQ(X(), 310.0f) << "after the finish";
}

}  // namespace
