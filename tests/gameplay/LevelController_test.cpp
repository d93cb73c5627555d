// The level's phases and what each applies.
#include <gtest/gtest.h>

#include "composition/MonoDI.h"
#include "composition/registration.h"
#include "engine/log.h"
#include "gameplay/LevelController.h"
#include "gameplay/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Project::Scripts::Level::LevelController;
using Project::Scripts::Level::LevelSystem;
using FinishSignal = LevelController::FinishSignal;
using OnStartLevel = LevelController::OnStartLevel;

// Builds a small level of its own: the container and the controller on one object, an optional
// stream and a chosen number of finish particle systems. Tests call Build first, then drive the
// phases through the bus or by writing levelSwitching and calling LevelControlling.
class LevelControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Template::RegisterCompositionKinds();
        Project::RegisterGameplayKinds();
        Platform::Register<Platform::ParticleSystem>("ParticleSystem");
    }
    // Without the stream, toothPaste stays unset. StreamPlaying reads through that reference, so
    // the test that builds this way does not call it.
    void Build(int finishCount, bool withStream = true) {
        w.Add("Level", [=](Engine::World&) {
            auto& system = TestSupport::Object("System");
            TestSupport::Attach<Template::Scripts::DI::MonoDI>(system);
            auto& level = TestSupport::Attach<LevelController>(system);
            if (withStream)
                level.toothPaste.Reset(&TestSupport::Attach<Platform::ParticleSystem>(TestSupport::Object("Stream")));
            for (int i = 0; i < finishCount; ++i)
                level.finishParticles.emplace_back(
                    &TestSupport::Attach<Platform::ParticleSystem>(TestSupport::Object("Finish")));
        });
        // Index 0 is the first level added to the world, so Build is meant to be called once in a
        // test.
        w.Load(0);
        level = Platform::Scenes::Find("System")->GetComponent<LevelController>();
        bus = Template::Scripts::DI::MonoDI::Instance()->Bus();
    }
    bool StreamPlaying() const { return level->toothPaste->IsPlaying(); }
    // True needs every system in the list to be playing and at least one to exist. An empty list
    // gives false rather than passing for lack of a counterexample.
    bool FinishPlaying() const {
        for (auto& p : level->finishParticles)
            if (!p->IsPlaying()) return false;
        return !level->finishParticles.empty();
    }

    TestSupport::World w;
    LevelController* level = nullptr;
    Template::Scripts::Signal::SignalBus* bus = nullptr;
};

TEST_F(LevelControllerTest, FreshLevelStandsStillUntilTheStartSignal) {
    Build(1);
    EXPECT_EQ(level->levelSwitching, LevelSystem::Start);
    EXPECT_FALSE(level->_endSwitch);
    EXPECT_FALSE(StreamPlaying());
    EXPECT_EQ(Platform::Time::TimeScale(), 0.0f);
    w.Frames(30);
    EXPECT_EQ(level->levelSwitching, LevelSystem::Start);
    bus->Fire(OnStartLevel{});
    EXPECT_EQ(level->levelSwitching, LevelSystem::Game);
    EXPECT_TRUE(level->_endSwitch);
    EXPECT_TRUE(StreamPlaying());
    EXPECT_EQ(Platform::Time::TimeScale(), 1.0f);
}

TEST_F(LevelControllerTest, FinishSignalsSetThePhaseOfTheirFlag) {
    struct Case {
        LevelSystem writtenBefore;
        bool isWin;
        LevelSystem expected;
        bool finishParticles;
    };
    const Case cases[] = {
        {LevelSystem::FinishWin, true, LevelSystem::FinishWin, true},
        {LevelSystem::FinishLose, false, LevelSystem::FinishLose, false},
        {LevelSystem::FinishWin, false, LevelSystem::FinishLose, false},  // the flag wins over the written phase
        {LevelSystem::Game, true, LevelSystem::FinishWin, true},
    };
    Build(2);
    // All rounds share one level. The start signal puts it back into play each time, so a win
    // round's finish particles must be off again when a lose round follows.
    for (const Case& c : cases) {
        bus->Fire(OnStartLevel{});
        // The phase is written and applied by hand before the signal comes. In the third case a
        // win is already applied, and the signal with a false flag still has to turn it into a
        // loss.
        level->levelSwitching = c.writtenBefore;
        level->LevelControlling();
        bus->Fire(FinishSignal{c.isWin, 0, c.isWin});
        EXPECT_EQ(level->levelSwitching, c.expected);
        EXPECT_FALSE(level->_endSwitch);
        EXPECT_FALSE(StreamPlaying());
        EXPECT_EQ(FinishPlaying(), c.finishParticles);
        EXPECT_EQ(Platform::Time::TimeScale(), 1.0f) << "the finish phases keep time running";
    }
}

TEST_F(LevelControllerTest, ValueOutsideThePhasesDoesNothing) {
    Build(0);
    bus->Fire(OnStartLevel{});
    // After the start signal the end switch is on and the stream plays. A value that matches no
    // phase must leave both as they are.
    level->levelSwitching = static_cast<LevelSystem>(7);
    level->LevelControlling();
    EXPECT_TRUE(level->_endSwitch);
    EXPECT_TRUE(StreamPlaying());
}

TEST_F(LevelControllerTest, WinWithoutFinishParticlesOnlyStopsTheStream) {
    Build(0);
    bus->Fire(OnStartLevel{});
    bus->Fire(FinishSignal{true, 0, true});
    EXPECT_EQ(level->levelSwitching, LevelSystem::FinishWin);
    EXPECT_FALSE(StreamPlaying());
}

TEST_F(LevelControllerTest, MissingStreamFailsInsideTheDispatchAndOthersStillHear) {
    // Capturing starts before Build because the missing field is reported while the level loads.
    // The log is cleared later so that the final count covers only the dispatch.
    Engine::LogCapture log;
    Build(0, false);
    EXPECT_TRUE(log.Contains("'toothPaste'"));
    int heard = 0;
    // This listener joins after the level is built. Hearing the signal once shows that the
    // controller's failure, logged as one error, does not cut the dispatch short.
    bus->Sub<OnStartLevel>([&](OnStartLevel) { ++heard; });
    log.Clear();
    bus->Fire(OnStartLevel{});
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
}

}  // namespace
