// Recording a level run costs no allocation a step: 240 steps of level 1 in
// play through the session, four checks of the state among them.
#include <gtest/gtest.h>

#include <string>

#include "app/registration.h"
#include "app/run_result.h"
#include "engine/host.h"
#include "engine/preferences.h"
#include "engine/replay.h"
#include "tests/support/CountingNew.h"
#include "tests/support/GameStart.h"

namespace {

TEST(ReplayRecording, AStepOfARecordedLevelAllocatesNothing) {
    Engine::Host host;
    Engine::Session session(host);
    Engine::StartOptions start = TestSupport::GameStart(5);
    start.runResult = GameRunResult;
    std::string error;
    ASSERT_TRUE(session.Start(start, error)) << error;
    session.GetWorld().RequestLoad(1);
    long step = 0;
    // A press that starts the level, then a slow sweep across the lanes held.
    session.SetStepInput([&step](Engine::InputEvents& in) {
        ++step;
        in.pointerWentDown = step == 3;
        in.pointerHeld = step >= 3;
        float phase = static_cast<float>(step % 240) / 240.0f;
        in.pointer = {270 + (phase < 0.5f ? phase : 1 - phase) * 200 - 50, 200};
    });
    session.Advance(300);
    ASSERT_EQ(session.Recording().steps.size(), 300u);
    long allocations;
    {
        TestSupport::CountAllocations count;
        session.Advance(240);  // four checks among them
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(session.Recording().checks.size(), 9u);
    session.Shutdown();
    Engine::Replay::Recording back;
    ASSERT_EQ(Engine::Replay::Decode(session.LastRecording(), back), std::nullopt);
    EXPECT_EQ(back.steps.size(), 540u);
    EXPECT_EQ(back.result.outcome, Engine::Replay::Outcome::Unfinished);
    Engine::Preferences::Reset();
}

}  // namespace
