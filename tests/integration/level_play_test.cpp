// The real level loaded in-process from content/ and driven by the input
// scripts of tests/fixtures/input, frame by frame, so that what the trace does
// not show can be read off the objects: the tube's drain rate around a hole,
// the bulge amount around a refill, the end trigger of a loss, and how much
// paste the good route leaves at the finish line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "backends/headless/headless.h"
#include "engine/content_loader.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "gameplay/LevelController.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/TeethCheck.h"
#include "platform/mesh_deformation.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/support/GameStart.h"

namespace {

using Project::Scripts::Level::LevelController;
using Project::Scripts::Level::LevelSystem;
using Project::Scripts::ToothPaste::PasteAnimation;

constexpr int kLevel = 1;            // steering and cleaning, refills on the way
constexpr int kHolesLevel = 2;       // holes, the first in the lane the tube starts in
constexpr float kBaseDrain = -8;     // the tube's authored value
constexpr float kHoleDamage = 3;     // TeethHoleReaction.holeDamage on the tube
constexpr float kRefillAmount = 50;  // assets/collectables/refill.json

class RealLevel : public ::testing::Test {
protected:
    // The session's state is fresh, and the null host keeps the preferences
    // in memory: haptics at their default, on, and no pulse counted.
    void SetUp() override {
        _previousLog = Engine::SetLogSink([this](Platform::LogLevel level, std::string_view text) {
            if (level == Platform::LogLevel::Error) errors.emplace_back(text);
        });
        Engine::StartOptions options = TestSupport::GameStart(7);
        std::string error;
        ASSERT_TRUE(_session.Start(options, error)) << error;
    }
    void TearDown() override {
        _session.Shutdown();
        Engine::SetLogSink(std::move(_previousLog));
    }

    // Loads the level with an input script and finds the tube.
    void Load(const std::string& inputFile, int buildIndex = kLevel) {
        auto script = Headless::InputScript::Load(std::string(TP_FIXTURES_DIR) + "/input/" + inputFile);
        ASSERT_TRUE(script.Ok()) << (script.Errors().empty() ? "" : script.Errors()[0]);
        _player = Headless::ScriptPlayer(std::move(script), _session);
        _player.Play(_session);
        _session.Play(buildIndex);
        _session.Advance(1);
        ASSERT_EQ(_session.GetWorld().ErrorCount(), 0);
        Platform::GameObject* tube = Platform::Scenes::Find("Tube");
        ASSERT_NE(tube, nullptr);
        paste = tube->GetComponent<PasteAnimation>();
        body = tube->GetComponent<Platform::BulgeModifier>();
        animator = tube->GetComponent<Platform::Animator>();
        level = Platform::Scenes::Find("System")->GetComponent<LevelController>();
        ASSERT_TRUE(paste && body && animator && level);
    }
    void Frames(int n) { _session.Advance(n); }
    // Steps until the condition holds, at most limit frames; false if it never did.
    template <class F>
    bool StepUntil(F condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            _session.Advance(1);
        }
        return condition();
    }
    long Frame() const { return _session.Steps(); }
    float Bulge() const { return body->amount.z; }
    float TubeZ() const { return paste->GetTransform().Position().z; }

    PasteAnimation* paste = nullptr;
    Platform::BulgeModifier* body = nullptr;
    Platform::Animator* animator = nullptr;
    LevelController* level = nullptr;
    std::vector<std::string> errors;
    Headless::NullHost _host;
    Headless::ScriptPlayer _player;
    Engine::Session _session{_host};

private:
    Engine::LogSink _previousLog;
};

TEST_F(RealLevel, UnsteeredTubeRunsEmptySendsTheEndTriggerOnceAndStops) {
    Load("tap_once.txt");
    float finishZ = Platform::Scenes::FindWithTag("FinishLevel")->GetTransform().Position().z;
    ASSERT_TRUE(StepUntil([&] { return level->levelSwitching == LevelSystem::FinishLose; }, 900));
    EXPECT_LE(Bulge(), PasteAnimation::LoseThreshold);
    EXPECT_LT(TubeZ(), finishZ - 20) << "the tube alone must run empty well before the finish line";
    EXPECT_EQ(animator->TriggerCount(PasteAnimation::EndTrigger), 1);

    // Through the 1.5 s of repeated lose sequences and beyond.
    Frames(150);
    EXPECT_EQ(animator->TriggerCount(PasteAnimation::EndTrigger), 1);
    EXPECT_EQ(level->levelSwitching, LevelSystem::FinishLose);
    EXPECT_FALSE(level->_endSwitch);
    EXPECT_FALSE(Platform::Scenes::Find("Tube/Nozzle/PasteStream")->ActiveSelf());
    EXPECT_EQ(paste->speed, 0);
    float z = TubeZ();
    float bulge = Bulge();
    Frames(30);
    EXPECT_EQ(TubeZ(), z);
    EXPECT_EQ(Bulge(), bulge);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The counter panel stays hidden until play begins, then shows 0 cleaned of
// the level's dirty teeth, and hides again at the finish signal; the settings
// panel starts closed, showing that haptics are on.
TEST_F(RealLevel, CounterAndSettingsPanelsAreWired) {
    Load("tap_once.txt");
    Frames(5);
    Platform::GameObject* panel = Platform::Scenes::Find("Canvas/TeethPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(Platform::Scenes::Find("Canvas/SettingsPanel")->ActiveSelf());
    EXPECT_TRUE(Platform::Scenes::Find("Canvas/SettingsPanel/HapticOff")->ActiveSelf());
    EXPECT_FALSE(Platform::Scenes::Find("Canvas/SettingsPanel/HapticOn")->ActiveSelf());

    ASSERT_TRUE(StepUntil([&] { return level->_endSwitch; }, 120));
    Frames(1);
    EXPECT_TRUE(panel->ActiveSelf());
    std::vector<Project::Scripts::Teeth::TeethCheck*> teeth;
    Platform::Scenes::FindAll(teeth);
    int dirty = 0;
    for (auto* t : teeth) dirty += t->teeth->teethType == Project::Scripts::Teeth::HealthLevel::Medium;
    EXPECT_GE(dirty, 20);
    auto text = [](const char* path) {
        return Platform::Scenes::Find(path)->GetComponent<Platform::Text>()->GetText();
    };
    EXPECT_EQ(text("Canvas/TeethPanel/Cleaned"), "0");
    EXPECT_EQ(text("Canvas/TeethPanel/Remains"), std::to_string(dirty));

    ASSERT_TRUE(StepUntil([&] { return !panel->ActiveSelf(); }, 900));
    EXPECT_EQ(level->levelSwitching, LevelSystem::FinishLose);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The first centre hole triples the drain rate for one second (60 frames),
// then the base rate is back; the bulge falls three times as fast meanwhile.
TEST_F(RealLevel, HoleMultipliesTheDrainForOneSecond) {
    Load("tap_once.txt", kHolesLevel);
    ASSERT_TRUE(StepUntil([&] { return level->_endSwitch; }, 120));
    EXPECT_EQ(paste->value, kBaseDrain);
    EXPECT_EQ(paste->temporaryValue, kBaseDrain);
    int heavyBefore = Engine::HapticLog::Count(Platform::HapticStrength::Heavy);

    float before = Bulge();
    Frames(1);
    float baseStep = Bulge() - before;
    EXPECT_NEAR(baseStep, 2 * kBaseDrain / 60, 1e-4);

    ASSERT_TRUE(StepUntil([&] { return paste->value != kBaseDrain; }, 300));
    long hit = Frame();
    EXPECT_EQ(paste->value, kBaseDrain * kHoleDamage);
    EXPECT_EQ(Engine::HapticLog::Count(Platform::HapticStrength::Heavy), heavyBefore + 1);
    before = Bulge();
    Frames(1);
    EXPECT_NEAR(Bulge() - before, kHoleDamage * baseStep, 1e-4);

    ASSERT_TRUE(StepUntil([&] { return paste->value == kBaseDrain; }, 120));
    EXPECT_NEAR(static_cast<double>(Frame() - hit), 60.0, 1.0);
    before = Bulge();
    Frames(1);
    EXPECT_NEAR(Bulge() - before, baseStep, 1e-4);
}

// A level laid out from its rows gives every saw its soft shadow on the gum,
// in its own cell, beside it rather than under the spinning blade.
TEST_F(RealLevel, EverySawHasItsShadowOnTheGumInItsCell) {
    Load("tap_once.txt", 4);
    Platform::GameObject* jaw = Platform::Scenes::Find("Jaw");
    ASSERT_NE(jaw, nullptr);
    int saws = 0;
    for (Platform::GameObject* saw : jaw->Children()) {
        if (saw->Name().rfind("Saw ", 0) != 0) continue;
        ++saws;
        Platform::GameObject* shadow = jaw->FindChild("Shadow " + saw->Name().substr(4));
        ASSERT_NE(shadow, nullptr) << saw->Name();
        Platform::Vector3 s = saw->GetTransform().LocalPosition(), b = shadow->GetTransform().LocalPosition();
        EXPECT_EQ(b.x, s.x) << saw->Name();
        EXPECT_EQ(b.z, s.z) << saw->Name();
        EXPECT_GT(b.y, 0.0f) << "above the gum's top";
        EXPECT_LT(b.y, 0.1f) << "on it";
    }
    EXPECT_GT(saws, 5);
}

// Each refill pauses the drain and adds about 0.8 x its amount over 0.2 s.
// The good route takes all three, touches no hazard and reaches the finish
// line with a comfortable amount of paste left.
TEST_F(RealLevel, RefillsTopUpTheTubeOnTheWinningRoute) {
    Load("steer_to_win.txt");
    const char* refills[] = {"Pickups/Refill 1", "Pickups/Refill 2", "Pickups/Refill 3"};
    for (const char* path : refills) {
        SCOPED_TRACE(path);
        Platform::GameObject* refill = Platform::Scenes::Find(path);
        ASSERT_NE(refill, nullptr);
        float before = Bulge();
        ASSERT_TRUE(StepUntil(
            [&] {
                if (refill->ActiveSelf()) before = Bulge();
                return !refill->ActiveSelf();
            },
            900));
        // The window is 12 frames of four times the amount per second.
        float peak = Bulge();
        for (int i = 0; i < 20; ++i) {
            _session.Advance(1);
            peak = std::max(peak, Bulge());
        }
        EXPECT_NEAR(peak - before, 0.8f * kRefillAmount, 0.1f * kRefillAmount);
        EXPECT_LT(peak, 0.0f);
        EXPECT_LT(Bulge(), peak) << "draining goes on after the refill window";
    }

    ASSERT_TRUE(StepUntil([&] { return level->levelSwitching == LevelSystem::FinishWin; }, 600));
    EXPECT_GT(Bulge(), PasteAnimation::LoseThreshold + 40) << "the good route leaves a margin of paste";
    EXPECT_EQ(Engine::HapticLog::Count(Platform::HapticStrength::Heavy), 0);
    EXPECT_EQ(Engine::HapticLog::Count(Platform::HapticStrength::Medium), 3);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
