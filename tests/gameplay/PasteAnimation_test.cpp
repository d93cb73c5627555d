// The tube: forward motion, draining to the lose threshold, the lose and win
// sequences, and refill pickups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gameplay/Collectable.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/OnTriggerFinishAnimation.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Project::Scripts::ToothPaste::Collectable;
using Project::Scripts::ToothPaste::CollectableFinder;
using Project::Scripts::ToothPaste::OnTriggerFinishAnimation;

constexpr float kFrame = 1.0f / 60.0f;

// Tests load a level with LoadTube, start play and step frames. The bulge is 0 for a full tube and
// falls towards -140, where the level is lost. A negative value drains it, and speed moves it
// along z.
class PasteAnimationTest : public LevelTest {
protected:
    // A pickup object off the track, granting `amount`.
    Platform::GameObject& MakePickup(const char* name, float amount) {
        // The vector owns the assets through pointers, so this reference and the one given to the
        // finder stay good when later pickups make the vector grow.
        auto& asset = *_collectables.emplace_back(std::make_unique<Collectable>());
        TestSupport::Authored<float>(asset, "CollectableModifier.Amount") = amount;
        auto& o = Object(name);
        o.GetTransform().SetPosition({-1000, 0, 0});
        Volume(o);
        Authored<Platform::Ref<Collectable>>(Attach<CollectableFinder>(o), "amountNumber").Reset(&asset);
        return o;
    }
    // A level with one tube; the load frame ran before the level froze time,
    // so the body and position are put back to a full tube at the origin.
    Tube LoadTube(
        float value, float bulge = 0, std::function<void()> more = [] {}) {
        Tube t;
        // The extra objects are added in the same build as the tube, so they are part of the level
        // when it loads.
        Load([&] {
            t = MakeTube(value);
            more();
        });
        t.body->amount.z = bulge;
        t.object->GetTransform().SetPosition({0, 0, 0});
        return t;
    }
    float Z(const Tube& t) const { return t.object->GetTransform().Position().z; }

    // Subscribes to the current level's bus, so it has to come after LoadTube. The signals and
    // their frames are kept in two lists with matching indexes.
    std::vector<FinishSignal>& RecordFinish() {
        bus->Sub<FinishSignal>([this](FinishSignal s) {
            finishes.push_back(s);
            finishFrames.push_back(Frame());
        });
        return finishes;
    }

    std::vector<FinishSignal> finishes;
    std::vector<long> finishFrames;

private:
    std::vector<std::unique_ptr<Collectable>> _collectables;
};

TEST_F(PasteAnimationTest, FrozenBeforeTheFirstTapThenDrainsToTheLoseThresholdInAbout420Frames) {
    Tube t = LoadTube(-10);
    w.Frames(30);
    EXPECT_EQ(t.Bulge(), 0.0f);
    EXPECT_EQ(Z(t), 0.0f);

    StartPlay();
    w.Frames(1);
    EXPECT_NEAR(Z(t), 20 * kFrame, 1e-5) << "speed 20 moves a third of a unit per frame";
    // -10 x 2 / 60 is about -0.333 a frame. The squeeze is the bulge divided by -180, here about
    // 0.00185.
    EXPECT_NEAR(t.Bulge(), -10 * kFrame * 2, 1e-5) << "the bulge falls by twice the drain rate per second";
    EXPECT_NEAR(t.Squeeze(), (10 * kFrame * 2) / 180, 1e-6);

    int frames = 1;
    // At a third of a unit a frame, 140 units take 420 frames. The limit of 1000 ends the loop if
    // the tube never runs empty.
    while (level->levelSwitching != LevelSystem::FinishLose && frames < 1000) {
        w.Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 420, 1);
    EXPECT_LE(t.Bulge(), PasteAnimation::LoseThreshold);
    EXPECT_NEAR(t.Squeeze(), 140.0f / 180.0f, 0.01f) << "the tube is empty well before its capacity";
}

TEST_F(PasteAnimationTest, EmptyCheckIsInclusive) {
    struct Case {
        float bulge;
        bool loses;
    };
    // The tube is loaded with a drain value of 0, so the bulge is still exactly what the case set
    // when the check runs, and -140 can be told from -139.99.
    const Case cases[] = {{-140.0f, true}, {-139.99f, false}, {-175.0f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bulge);
        LoadTube(0, c.bulge);
        StartPlay();
        w.Frames(1);
        EXPECT_EQ(level->levelSwitching, c.loses ? LevelSystem::FinishLose : LevelSystem::Game);
    }
}

TEST_F(PasteAnimationTest, LossEndsTheTubeAndRepeatsTheLoseSignalForOneAndAHalfSeconds) {
    // One frame of draining takes -139.9 to about -140.23, so the tube runs empty on the first
    // frame of play.
    Tube t = LoadTube(-10, -139.9f);
    RecordFinish();
    StartPlay();
    w.Frames(1);
    ASSERT_EQ(level->levelSwitching, LevelSystem::FinishLose);
    const long lostAt = Frame();
    const float bulge = t.Bulge();
    const float z = Z(t);
    EXPECT_FALSE(t.pasteParticle->GetGameObject().ActiveSelf());
    EXPECT_EQ(t.paste->speed, 0.0f);
    EXPECT_EQ(t.paste->value, 0.0f);
    EXPECT_FALSE(level->toothPaste->IsPlaying());

    // Four seconds are enough for the whole sequence: 90 frames of delay, then about 91 frames
    // with a signal each. The frames left over would show any signal that came too late.
    w.Frames(240);
    ASSERT_FALSE(finishes.empty());
    EXPECT_NEAR(finishFrames.front() - lostAt, 90, 1) << "the first lose signal comes 1.5 s after the tube ran empty";
    // The sequence runs on every frame until the first signal stops the tube,
    // including that frame: one signal per run, one run per frame.
    EXPECT_EQ(static_cast<long>(finishes.size()), finishFrames.front() - lostAt + 1);
    for (std::size_t i = 0; i < finishes.size(); ++i) {
        EXPECT_FALSE(finishes[i].IsWin);
        EXPECT_EQ(finishes[i].AmountOfPoints, 0);
        EXPECT_FALSE(finishes[i].ShowPoints);
        EXPECT_EQ(finishFrames[i], finishFrames.front() + static_cast<long>(i)) << "one lose signal per frame";
    }
    EXPECT_EQ(t.animator->TriggerCount(PasteAnimation::EndTrigger), 1) << "the end trigger is sent once";
    EXPECT_EQ(level->levelSwitching, LevelSystem::FinishLose);
    EXPECT_EQ(t.Bulge(), bulge);
    EXPECT_EQ(Z(t), z);
}

TEST_F(PasteAnimationTest, FinishLineWinsAtOnceAndSignalsTheWinOneSecondLater) {
    Platform::GameObject* finish = nullptr;
    Tube t = LoadTube(-10, 0, [&] {
        finish = &Object("Finish");
        finish->SetTag(PasteAnimation::FinishTag);
        // Far out of reach: the ten frames before the touch move the tube only about 3.3 units, so
        // the contact happens when the test asks for it.
        finish->GetTransform().SetPosition({0, 0, 500});
        Volume(*finish);
    });
    auto& blends = Record<OnTriggerFinishAnimation>();
    RecordFinish();
    StartPlay();
    w.Frames(10);
    // Read before the contact frame, so the equal value after it shows that even that frame no
    // longer drains.
    const float bulge = t.Bulge();

    Touch(*t.object, *finish);
    const long touchedAt = Frame();
    EXPECT_EQ(level->levelSwitching, LevelSystem::FinishWin);
    EXPECT_FALSE(level->_endSwitch);
    EXPECT_EQ(blends, std::vector<long>{touchedAt});
    EXPECT_EQ(t.Bulge(), bulge) << "draining stops with the contact";

    const float zAtContact = Z(t);
    // Half of the one-second delay: the phase is already a win, but the signal has not come and
    // the tube still moves.
    w.Frames(30);
    EXPECT_GT(Z(t), zAtContact) << "the tube coasts until the win signal";
    EXPECT_TRUE(finishes.empty());

    // 90 frames after the contact in all, well past the signal at about 60, so a repeated win
    // signal would be counted too. The loss repeats its signal, the win does not.
    w.Frames(60);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_NEAR(finishFrames[0] - touchedAt, 60, 1);
    EXPECT_TRUE(finishes[0].IsWin);
    EXPECT_EQ(finishes[0].AmountOfPoints, 0);
    EXPECT_TRUE(finishes[0].ShowPoints);
    EXPECT_EQ(blends.size(), 1u);
    EXPECT_EQ(t.Bulge(), bulge);
    const float zStopped = Z(t);
    w.Frames(30);
    EXPECT_EQ(Z(t), zStopped) << "the win signal stops the tube";
}

TEST_F(PasteAnimationTest, PickupsOpenATwoTenthsSecondWindow) {
    struct Case {
        const char* name;
        float startBulge;
        float amount;
        bool plays;     // the refill effect and the medium pulse
        float after11;  // the bulge after 11 frames inside the window
    };
    // Over 11 frames draining takes 20 x 11 / 60, about 3.67, and a refill gives 4 x 11 / 60,
    // about 0.73, for each unit of amount. An amount of 10 therefore lifts -50 to about -42.67.
    const float drain11 = 10 * 2 * 11 * kFrame;
    const float refill11 = 4 * 11 * kFrame;
    const Case cases[] = {
        {"zero amount pauses draining", -50, 0, true, -50},
        {"negative amount grants nothing and keeps draining", -50, -5, false, -50 - drain11},
        {"positive amount refills four times its amount per second", -50, 10, true, -50 + 10 * refill11},
        {"a tube above full takes nothing", 0.5f, 10, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::GameObject* pickup = nullptr;
        Tube t = LoadTube(-10, c.startBulge, [&] { pickup = &MakePickup("Pickup", c.amount); });
        StartPlay();
        // The pulse record is reset for each test, not for each case, so only the difference
        // counts.
        const int pulses = HapticPulses(Platform::HapticStrength::Medium);
        Touch(*t.object, *pickup);
        EXPECT_FALSE(pickup->ActiveSelf()) << "a taken pickup is switched off";
        EXPECT_EQ(t.toothCleaned->IsPlaying(), c.plays);
        EXPECT_EQ(HapticPulses(Platform::HapticStrength::Medium) - pulses, c.plays ? 1 : 0);
        // Touch already ran the first frame of the window, so these make 11, one short of the 12
        // that 0.2 s lasts.
        w.Frames(10);
        EXPECT_NEAR(t.Bulge(), c.after11, 1e-3);
        const float inWindow = t.Bulge();
        // About one of these frames still refills and nine drain. For amount 10 that is roughly
        // 0.67 up and 3 down, so the bulge ends lower in each case.
        w.Frames(10);
        EXPECT_LT(t.Bulge(), inWindow) << "draining is back on after the window";
    }
}

TEST_F(PasteAnimationTest, RefillThatLiftsThePasteAboveFullSendsANegativeSqueeze) {
    Platform::GameObject* pickup = nullptr;
    Tube t = LoadTube(-10, -0.1f, [&] { pickup = &MakePickup("Pickup", 10); });
    StartPlay();
    // The frame of the contact already refills by 40 / 60, taking -0.1 to about 0.57. The squeeze
    // is not held at 0 and comes out near -0.003.
    Touch(*t.object, *pickup);
    EXPECT_GT(t.Bulge(), 0.0f);
    EXPECT_NEAR(t.Squeeze(), t.Bulge() / -180.0f, 1e-6);
    EXPECT_LT(t.Squeeze(), 0.0f);
}

TEST_F(PasteAnimationTest, SecondPickupWithinTheWindowDoesNotExtendIt) {
    Platform::GameObject* first = nullptr;
    Platform::GameObject* second = nullptr;
    Tube t = LoadTube(-10, -50, [&] {
        first = &MakePickup("First", 10);
        second = &MakePickup("Second", 10);
    });
    StartPlay();
    Touch(*t.object, *first);
    const long firstAt = Frame();
    w.Frames(5);
    Touch(*t.object, *second);  // 0.1 s later
    // Holds the last frame on which the bulge rose. If it never rises, the difference stays 0 and
    // the check fails.
    long lastRefill = firstAt;
    for (int i = 0; i < 30; ++i) {
        float before = t.Bulge();
        w.Frames(1);
        if (t.Bulge() > before) lastRefill = Frame();
    }
    // The second pickup is taken 6 frames after the first. Refilling that ends near frame 12
    // rather than 18 shows that it did not restart the window.
    EXPECT_NEAR(lastRefill - firstAt, 12, 1) << "the first pickup's callback closes the window 0.2 s after it";
}

}  // namespace
