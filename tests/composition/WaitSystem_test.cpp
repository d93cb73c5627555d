// Delays in scaled game time, ordering, cancellation and guarded callbacks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "composition/WaitSystem.h"
#include "composition/registration.h"
#include "engine/log.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::Utils::WaitSystem;

// Each test gets a fresh world at 60 frames per second with one WaitSystem in scene "S". The tests
// start waits through the wait pointer and then step frames by hand, so a delay of d seconds at
// scale 1 is due after d * 60 frames.
class WaitSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Template::RegisterCompositionKinds();
        int index = w.Add(
            "S", [this](Engine::World&) { wait = &TestSupport::Attach<WaitSystem>(TestSupport::Object("System")); });
        // Added second and therefore scene 1, the index that the unloading test passes to Load.
        w.Add("Other", [](Engine::World&) { TestSupport::Object("Empty"); });
        w.Load(index);
    }
    // Frames until the flag is set, or -1 after max frames.
    int FramesUntil(const bool& flag, int max = 600) {
        // Counting starts at 1, so a callback that runs in the very next frame gives 1. The bound
        // turns a wait that does not end into a failed comparison instead of a hang.
        for (int i = 1; i <= max; ++i) {
            w.Frames(1);
            if (flag) return i;
        }
        return -1;
    }
    TestSupport::World w;
    WaitSystem* wait = nullptr;
    std::vector<std::string> calls;
};

TEST_F(WaitSystemTest, ZeroDelayRunsOnALaterFrameNeverInsideTheCall) {
    bool ran = false;
    wait->WaitRoutine(0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(FramesUntil(ran), 1);
}

TEST_F(WaitSystemTest, DelaysCountScaledTime) {
    struct Case {
        float scale;
        int frames;  // at 60 frames per second for a delay of 1 s
    };
    // At scale 0.5 a frame advances game time by 1/120 s, so one second takes 120 frames instead
    // of 60.
    for (Case c : {Case{1.0f, 60}, Case{0.5f, 120}}) {
        Platform::Time::SetTimeScale(c.scale);
        bool ran = false;
        wait->WaitRoutine(1.0f, [&] { ran = true; });
        EXPECT_EQ(FramesUntil(ran), c.frames) << "scale " << c.scale;
    }
}

TEST_F(WaitSystemTest, FrozenTimeHoldsTimedWaitsUntilItRunsAgain) {
    Platform::Time::SetTimeScale(0);
    bool ran = false, frameRan = false;
    wait->WaitRoutine(0.1f, [&] { ran = true; });
    wait->WaitFrameRoutine([&] { frameRan = true; });
    w.Frames(120);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(frameRan) << "a frame wait does not depend on the time scale";
    Platform::Time::SetTimeScale(1);
    // The 120 frozen frames used up none of the delay: the full 0.1 s is left, which is 6 frames.
    EXPECT_EQ(FramesUntil(ran), 6);
}

TEST_F(WaitSystemTest, ShorterDelayRunsFirst) {
    wait->WaitRoutine(0.3f, [&] { calls.push_back("0.3"); });
    wait->WaitRoutine(0.1f, [&] { calls.push_back("0.1"); });
    w.Frames(30);
    EXPECT_EQ(calls, (std::vector<std::string>{"0.1", "0.3"}));
}

TEST_F(WaitSystemTest, StoppedOrUnloadedWaitsNeverRun) {
    auto handle = wait->WaitRoutine(0.1f, [&] { calls.push_back("stopped"); });
    wait->Stop(handle);
    wait->WaitRoutine(0.5f, [&] { calls.push_back("unloaded"); });
    w.Frames(10);
    // The stopped wait was due at frame 6 and has been passed. The other is due at frame 30, so it
    // is still pending when its scene goes; the wait pointer must not be used after this.
    Platform::Scenes::Load(1);
    w.Frames(60);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WaitSystemTest, FailingCallbackIsLoggedAndItsNeighbourStillRuns) {
    Engine::LogCapture log;
    // All three waits fall due together after about 12 frames, with the failing one started first,
    // so its exception must be caught before the neighbour can run.
    wait->WaitRoutine(0.2f, [] { throw std::runtime_error("callback failed"); });
    wait->WaitRoutine(0.2f, [&] { calls.push_back("neighbour"); });
    wait->WaitRoutine(0.2f, Platform::Action(+[] {}));  // unbound: skipped silently
    w.Frames(20);
    EXPECT_EQ(calls, std::vector<std::string>{"neighbour"});
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("callback failed"));
}

}  // namespace
