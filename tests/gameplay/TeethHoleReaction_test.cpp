// Holes and saws: the drain-rate windows, the paste punishment, the saw that
// flies away, and the saws' spin.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/TeethHoleReaction.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Project::Scripts::Teeth::TeethCheck;
using Project::Scripts::ToothPaste::TeethHoleReaction;

// Puts a tube that drains at -10 into a level, lets it touch holes and saws, and watches the drain
// rate, the heavy pulses, the blob size and the shaken object. LoadTube sets the pointers below
// anew at each call, so a test may load several levels in turn. Teeth belong in its callback,
// which runs inside the same load once the tube and its reaction exist. A hit multiplies the rate
// by the authored factor, so a hole takes -10 to -30 and a saw takes it to -20.
class HoleTest : public LevelTest {
protected:
    // The tube with a reaction (hole factor 3, saw factor 2), a paste effect,
    // the shaken object and whatever `more` adds.
    void LoadTube(std::function<void()> more = [] {}) {
        Load([&] {
            tube = MakeTube(-10);
            reaction = &Attach<TeethHoleReaction>(*tube.object);
            blobs = &Attach<Platform::ParticleSystem>(Object("Blobs", tube.object));
            blobs->SetStartSize(1, 2.5f);
            shaken = &Object("PasteParent", tube.object);
            Authored<float>(*reaction, "holeDamage") = 3;
            Authored<float>(*reaction, "sawDamage") = 2;
            Authored<Platform::Ref<Platform::ParticleSystem>>(*reaction, "pasteSystem").Reset(blobs);
            Authored<Platform::Ref<Platform::GameObject>>(*reaction, "pasteParent").Reset(shaken);
            more();
        });
    }
    float Rate() const { return tube.paste->value; }
    float Y(const Platform::GameObject& o) const { return o.GetTransform().Position().y; }
    // No single factor turns the normal range of 1 to 2.5 into 2 to 4, so this tells fixed sizes
    // from scaled ones. All four values are exact as floats, so plain equality holds.
    bool Enlarged() const { return blobs->startSizeMin == 2 && blobs->startSizeMax == 4; }
    bool NormalSize() const { return blobs->startSizeMin == 1 && blobs->startSizeMax == 2.5f; }

    Tube tube;
    TeethHoleReaction* reaction = nullptr;
    Platform::ParticleSystem* blobs = nullptr;
    Platform::GameObject* shaken = nullptr;
};

TEST_F(HoleTest, TwoHolesHalfASecondApartMultiplyAndTheFirstRestoreEndsBoth) {
    TeethCheck* holes[2] = {};
    LoadTube([&] {
        auto& bad = configs.Make(HealthLevel::Bad);
        holes[0] = &MakeTooth("Hole1", bad);
        holes[1] = &MakeTooth("Hole2", bad);
    });
    StartPlay();
    Touch(*tube.object, holes[0]->GetGameObject());
    // Taken right after the touch, so the restore is timed from the first hit and not from the
    // second.
    const long firstAt = Frame();
    EXPECT_EQ(Rate(), -30.0f);
    EXPECT_EQ(HapticPulses(Platform::HapticStrength::Heavy), 1);
    EXPECT_TRUE(Enlarged());
    w.Frames(3);
    EXPECT_NE(shaken->GetTransform().LocalPosition().x, 0.0f) << "the paste shakes along x";
    EXPECT_EQ(shaken->GetTransform().LocalPosition().y, 0.0f);
    // With the three frames above this makes 29, about half a second, so the second hit falls
    // inside the first one's window.
    w.Frames(26);
    Touch(*tube.object, holes[1]->GetGameObject());  // 0.5 s after the first
    // The factor applies to the current rate, not to the base: -30 times 3 is -90.
    EXPECT_EQ(Rate(), -90.0f);
    EXPECT_EQ(HapticPulses(Platform::HapticStrength::Heavy), 2);

    long restoredAt = 0;
    // Stops at the first frame with the base rate. If only the second hit's window ended the
    // drain, that would be about 90 frames after the first hit and the check below would fail. If
    // the rate never returns, restoredAt stays 0 and fails it too.
    for (int i = 0; i < 60 && !restoredAt; ++i) {
        w.Frames(1);
        if (Rate() == -10.0f) restoredAt = Frame();
    }
    EXPECT_NEAR(restoredAt - firstAt, 60, 1) << "back to the base rate one second after the first hole";
    tube.body->amount.z = 0;  // a refill, so the tube does not run empty before the second restore
    // Runs past the second hit's own restore, which must leave the rate at the base. Undoing a
    // factor of 3 once more would give about -3.3.
    w.Frames(60);
    EXPECT_EQ(Rate(), -10.0f);
    EXPECT_TRUE(NormalSize()) << "the blobs shrink back 0.3 s after each hit";
}

TEST_F(HoleTest, HoleOutsidePlayChangesNothing) {
    enum class When { BeforeTheFirstTap, AfterTheFinishLine };
    for (When when : {When::BeforeTheFirstTap, When::AfterTheFinishLine}) {
        SCOPED_TRACE(static_cast<int>(when));
        TeethCheck* hole = nullptr;
        LoadTube([&] { hole = &MakeTooth("Hole", configs.Make(HealthLevel::Bad)); });
        if (when == When::AfterTheFinishLine) {
            StartPlay();
            // The finish is reached from play: the state is set first, then LevelControlling acts
            // on it.
            level->levelSwitching = LevelSystem::FinishWin;
            level->LevelControlling();
        }
        // Pulses are compared with the count before the touch, so those from an earlier pass of
        // the loop do not matter.
        const int pulses = HapticPulses(Platform::HapticStrength::Heavy);
        Touch(*tube.object, hole->GetGameObject());
        // Three frames are enough for the shake to show in the two-hole test, so a shake started
        // here would be seen.
        w.Frames(3);
        EXPECT_EQ(Rate(), -10.0f);
        EXPECT_EQ(HapticPulses(Platform::HapticStrength::Heavy), pulses);
        EXPECT_TRUE(NormalSize());
        EXPECT_EQ(shaken->GetTransform().LocalPosition(), Platform::Vector3(0, 0, 0));
    }
}

TEST_F(HoleTest, SawRisesAndIsSwitchedOffHalfASecondLaterInEveryPhase) {
    struct Case {
        bool inPlay;
        float rate;  // right after the hit
        int pulses;
    };
    // In play the saw factor of 2 takes -10 to -20 with one pulse. After the finish the rate and
    // the pulses stay as they were, yet the saw must still fly off.
    for (const Case& c : {Case{true, -20, 1}, Case{false, -10, 0}}) {
        SCOPED_TRACE(c.inPlay ? "in play" : "after the finish line");
        TeethCheck* saw = nullptr;
        Platform::GameObject* blade = nullptr;
        LoadTube([&] {
            saw = &MakeTooth("Saw", configs.Make(HealthLevel::Saw));
            // A child one unit above the saw shows how the rise treats nested objects, see the
            // heights at the end.
            blade = &Object("Blade", &saw->GetGameObject());
            blade->GetTransform().SetLocalPosition({0, 1, 0});
        });
        StartPlay();
        if (!c.inPlay) {
            level->levelSwitching = LevelSystem::FinishWin;
            level->LevelControlling();
        }
        const int pulses = HapticPulses(Platform::HapticStrength::Heavy);
        Touch(*tube.object, saw->GetGameObject());
        Platform::GameObject& sawObject = saw->GetGameObject();
        EXPECT_EQ(Rate(), c.rate);
        EXPECT_EQ(HapticPulses(Platform::HapticStrength::Heavy) - pulses, c.pulses);
        // Still active here and inactive 12 frames later, which places the switch-off between 0.4
        // and 0.6 s.
        w.Frames(23);  // 0.4 s
        EXPECT_TRUE(sawObject.ActiveSelf());
        EXPECT_GT(Y(sawObject), 0.0f);
        w.Frames(12);  // 0.6 s
        EXPECT_FALSE(sawObject.ActiveSelf());
        w.Frames(30);
        // Read after the saw was switched off, so being inactive must not leave it short of its
        // full height.
        EXPECT_FLOAT_EQ(Y(sawObject), 20.0f);
        // The blade ends at 1 + 20 = 21. Were its own rise added to the one it gets from its
        // parent, it would stand at 41.
        EXPECT_FLOAT_EQ(Y(*blade), 21.0f) << "each object of the saw rises 20 from where it was";
        EXPECT_EQ(Y(*tube.object), 0.0f);
    }
}

TEST_F(HoleTest, SawsSpinAHundredDegreesPerFrameEvenWhileFrozen) {
    TeethCheck* saw = nullptr;
    TeethCheck* tooth = nullptr;
    TeethCheck* hiddenSaw = nullptr;
    LoadTube([&] {
        auto& sawConfig = configs.Make(HealthLevel::Saw);
        saw = &MakeTooth("Saw", sawConfig);
        hiddenSaw = &MakeTooth("HiddenSaw", sawConfig, nullptr, false);
        tooth = &MakeTooth("Tooth", configs.Make(HealthLevel::Medium));
    });
    ASSERT_EQ(reaction->sawTypes.size(), 1u) << "only active saws are collected";
    auto yaw = [](const TeethCheck& t) { return t.GetTransform().Rotation(); };
    // Taken after the load, so only the turns of the two frames below are measured.
    const Platform::Quaternion before = yaw(*saw);
    w.Frames(2);  // time scale 0: the level waits for the first tap
    const Platform::Quaternion expected = glm::angleAxis(glm::radians(200.0f), Platform::Vector3(0, 1, 0)) * before;
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. It matters here: half of 200 degrees is 100, whose cosine is negative, and the
    // transform may hold either sign.
    EXPECT_NEAR(std::fabs(glm::dot(yaw(*saw), expected)), 1.0f, 1e-5f);
    EXPECT_EQ(yaw(*tooth), Platform::Quaternion(1, 0, 0, 0));
}

}  // namespace
