// Tweens: they reach their target at their duration in scaled time, stand
// still while time is frozen, end with their object, overlap in start order;
// the shake stays within its strength, returns to its start and replays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/tweens.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::GameObject;
using Platform::Vector3;

// Starts a half-second move in its first Update.
class MovesOnUpdate : public Platform::Component {
public:
    // The frame in which the move was started; -1 means not yet, which also keeps Update from
    // starting it again on later frames.
    long startedAt = -1;
    void Update() override {
        if (startedAt >= 0) return;
        startedAt = Platform::Time::FrameCount();
        Platform::Tween::MoveTo(GetGameObject(), {0, 5, 0}, 0.5f);
    }
};

// Each test gets a fresh world with one object at the origin. thing is looked up once, after the
// load, so it must not be used after a test loads the scene again.
class Tweening : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Register<MovesOnUpdate>("MovesOnUpdate");
        w.Add("S", [](Engine::World&) { TestSupport::Object("Thing"); });
        w.Load(0);
        thing = Platform::Scenes::Find("Thing");
    }
    Vector3 Position() const { return thing->GetTransform().Position(); }
    TestSupport::World w;
    GameObject* thing = nullptr;
};

TEST_F(Tweening, ReachTheTargetAtTheDurationInScaledTime) {
    struct Case {
        float timeScale;
        int framesToEnd;  // at 60 frames per second, for one second of scaled time
    };
    // A frame advances scaled time by timeScale / 60 s, so one second takes 60 / timeScale frames:
    // 60, 120 and 30.
    for (Case c : {Case{1, 60}, Case{0.5f, 120}, Case{2, 30}}) {
        SCOPED_TRACE(c.timeScale);
        // The cases share one object, which the previous case left at (10, 0, -4) with a height of
        // 3.
        thing->GetTransform().SetPosition({0, 0, 0});
        thing->GetTransform().SetLocalScale({1, 1, 1});
        w.world.SetTimeScale(c.timeScale);
        auto move = Platform::Tween::MoveTo(*thing, {10, 0, -4}, 1.0f);
        auto scale = Platform::Tween::ScaleY(*thing, 3, 1.0f);
        w.Frames(c.framesToEnd / 2);
        // Out-quad: three quarters of the way at half the time.
        EXPECT_NEAR(Position().x, 7.5f, 1e-3f);
        // The height goes from 1 to 3, and three quarters of that way is 1 + 2 * 0.75 = 2.5.
        EXPECT_NEAR(thing->GetTransform().LocalScale().y, 2.5f, 1e-3f);
        // Stops one frame short of the end, where the tween must still be running; the single
        // frame after it must finish it.
        w.Frames(c.framesToEnd / 2 - 1);
        EXPECT_LT(Position().x, 10.0f);
        EXPECT_TRUE(Platform::Tween::IsActive(move));
        w.Frames(1);
        // Compared exactly, not within a tolerance: the last step has to land on the target
        // itself, free of rounding left over from the easing.
        EXPECT_EQ(Position(), Vector3(10, 0, -4));
        EXPECT_EQ(thing->GetTransform().LocalScale(), Vector3(1, 3, 1));
        EXPECT_FALSE(Platform::Tween::IsActive(move));
        EXPECT_FALSE(Platform::Tween::IsActive(scale));
        EXPECT_EQ(Platform::Tween::ActiveCount(), 0);
    }
}

TEST_F(Tweening, StandStillWhileTimeIsFrozen) {
    w.world.SetTimeScale(0);
    Platform::Tween::MoveTo(*thing, {10, 0, 0}, 1.0f);
    w.Frames(100);
    EXPECT_EQ(Position(), Vector3(0, 0, 0));
    w.world.SetTimeScale(1);
    // A full 60 frames are still needed, so the 100 frozen ones added no progress and did not end
    // the tween either.
    w.Frames(60);
    EXPECT_EQ(Position(), Vector3(10, 0, 0));
}

TEST_F(Tweening, AStartDuringAFrameCountsFromTheNextFrame) {
    auto* mover = thing->AddComponent<MovesOnUpdate>();
    // Its first Update, in the next frame, starts the half-second move.
    w.Frames(1);
    ASSERT_EQ(mover->startedAt, w.world.FrameCount());
    EXPECT_EQ(Position().y, 0.0f) << "no step in the frame it started";
    // 29 frames are 29/60 s, just under the half second. Had the starting frame counted as a step,
    // the move would already be complete here.
    w.Frames(29);
    EXPECT_LT(Position().y, 5.0f);
    w.Frames(1);
    EXPECT_EQ(Position(), Vector3(0, 5, 0)) << "30 frames of 1/60 s after its start";
}

TEST_F(Tweening, EndSilentlyWithTheirObjectButNotWhenItIsSwitchedOff) {
    GameObject& other = Platform::Scenes::CreateObject("Other");
    Platform::Tween::MoveTo(*thing, {10, 0, 0}, 1.0f);
    Platform::Tween::MoveTo(other, {10, 0, 0}, 1.0f);
    w.Frames(10);
    thing->SetActive(false);
    Platform::Scenes::Destroy(other);
    // After this frame the destroyed object's tween is gone, while that of the switched-off one is
    // still counted.
    w.Frames(1);
    EXPECT_EQ(Platform::Tween::ActiveCount(), 1);
    // 10 + 1 + 49 = 60 frames, the full second, most of it spent inactive.
    w.Frames(49);
    EXPECT_EQ(Position(), Vector3(10, 0, 0)) << "an inactive object is still tweened";

    // Lasts a second and gets no frame before the load, so only the unload can end it.
    Platform::Tween::ShakePosition(*thing, 1.0f, {1, 1, 1});
    EXPECT_EQ(Platform::Tween::ActiveCount(), 1);
    w.Load(0);
    EXPECT_EQ(Platform::Tween::ActiveCount(), 0) << "the scene unload ends them";
}

TEST_F(Tweening, OverlappingTweensWriteInTheOrderTheyStarted) {
    auto longer = Platform::Tween::MoveTo(*thing, {10, 0, 0}, 2.0f);
    auto later = Platform::Tween::MoveTo(*thing, {-10, 0, 0}, 1.0f);
    // Both tweens write the same position each frame and the one started later writes last, so its
    // value is seen: half of its second gives -10 * 0.75 = -7.5.
    w.Frames(30);
    EXPECT_NEAR(Position().x, -7.5f, 1e-3f);
    w.Frames(30);
    EXPECT_EQ(Position().x, -10.0f);
    EXPECT_FALSE(Platform::Tween::IsActive(later));
    w.Frames(1);
    // The longer one takes over at its own progress (61 of 120 frames).
    float t = 61.0f / 120.0f;
    // The longer tween kept advancing while it was overwritten. It works from its own start at 0,
    // so the object jumps from -10 to about 7.58.
    EXPECT_NEAR(Position().x, 10.0f * (1 - (1 - t) * (1 - t)), 1e-3f);
    Platform::Tween::Kill(longer);
    Vector3 where = Position();
    w.Frames(5);
    EXPECT_EQ(Position(), where) << "a killed tween stops where it is";
}

// Runs a one-second shake to its end and records the local position after each of its 60 frames,
// so the last entry is the resting place. It expects a time scale of 1. No shake is left running
// on return, so calls can follow one another.
std::vector<Vector3> ShakePath(GameObject& o, TestSupport::World& w, Vector3 strength, bool snapping) {
    std::vector<Vector3> path;
    Platform::Tween::ShakePosition(o, 1.0f, strength, 10, 90, snapping, true);
    for (int i = 0; i < 60; ++i) {
        w.Frames(1);
        path.push_back(o.GetTransform().LocalPosition());
    }
    return path;
}

TEST_F(Tweening, AShakeStaysWithinItsStrengthAndReturnsToItsStart) {
    struct Case {
        Vector3 strength;
        bool snapping;
    };
    const Vector3 start{3, 1, -2};
    // Snapping is tried with a strength of 2 and a start in whole numbers, so that whole positions
    // other than the start are within reach.
    for (Case c : {Case{{0.5f, 0, 0}, false}, Case{{0.5f, 1, 0.2f}, false}, Case{{2, 0, 0}, true}}) {
        SCOPED_TRACE(testing::Message() << c.strength.x << "," << c.strength.y << "," << c.strength.z);
        thing->GetTransform().SetLocalPosition(start);
        std::vector<Vector3> path = ShakePath(*thing, w, c.strength, c.snapping);
        // Offsets measured in strengths: each shake point lies at the share of
        // the shake that is left (0.9 for the first of ten, fading to 0.1).
        float widest = 0, lateWidest = 0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            Vector3 off = path[i] - start;
            Vector3 share(0);
            for (int axis = 0; axis < 3; ++axis) {
                // An axis with strength 0 may move by no more than the rounding allowance, so a
                // shake along x alone must leave y and z in place.
                ASSERT_LE(std::abs(off[axis]), c.strength[axis] + 1e-5f) << "frame " << i << " axis " << axis;
                if (c.snapping) {
                    ASSERT_EQ(path[i][axis], std::round(path[i][axis]));
                }
                // An axis without strength keeps a share of 0, which avoids dividing by zero.
                if (c.strength[axis] > 0) share[axis] = off[axis] / c.strength[axis];
            }
            widest = std::max(widest, glm::length(share));
            // Entries 45 to 58 are frames 46 to 59, the last quarter of the shake. Entry 59 is
            // left out, as it is already back at the start.
            if (i >= 45 && i < 59) lateWidest = std::max(lateWidest, glm::length(share));
        }
        EXPECT_GT(widest, 0.5f) << "it does shake";
        // Rounding can lift an offset above its share: 0.3 of a strength of 2 is 0.6, which rounds
        // to 1, a share of 0.5. The fading limit therefore holds only without snapping.
        if (!c.snapping) {
            EXPECT_LE(lateWidest, 0.3f + 1e-4f) << "it fades out";
        }
        EXPECT_EQ(path.back(), start);
        EXPECT_EQ(Platform::Tween::ActiveCount(), 0);
    }
}

TEST_F(Tweening, AShakeReplaysWithTheSameSeed) {
    // The shake draws from the shared random source, so the seed is set directly before each run.
    // The paths hold positions, not offsets, and can be compared because each shake returns the
    // object to where it began.
    Platform::Random::Seed(42);
    std::vector<Vector3> first = ShakePath(*thing, w, {0.5f, 0.5f, 0.5f}, false);
    Platform::Random::Seed(42);
    std::vector<Vector3> second = ShakePath(*thing, w, {0.5f, 0.5f, 0.5f}, false);
    Platform::Random::Seed(43);
    std::vector<Vector3> other = ShakePath(*thing, w, {0.5f, 0.5f, 0.5f}, false);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
}

TEST_F(Tweening, DeadOrEmptyHandlesAreInactive) {
    EXPECT_FALSE(Platform::Tween::IsActive({}));
    // Killing an empty handle, or one with an id that no tween here was given, must do nothing.
    Platform::Tween::Kill({});
    Platform::Tween::Kill({12345});
    auto h = Platform::Tween::ScaleY(*thing, 2, 0);
    // Even with a duration of 0 the tween is not applied inside the call: it stays active until
    // the next frame writes the target and ends it.
    EXPECT_TRUE(Platform::Tween::IsActive(h));
    w.Frames(1);
    EXPECT_FALSE(Platform::Tween::IsActive(h));
    EXPECT_EQ(thing->GetTransform().LocalScale().y, 2.0f) << "no duration: at the target on the next frame";
}

}  // namespace
