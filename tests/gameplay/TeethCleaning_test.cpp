// Paste cleaning dirty teeth, and the counter that shows and passes on the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "gameplay/OnReceiveTeethCount.h"
#include "gameplay/TeethCleaning.h"
#include "gameplay/TeethCounter.h"
#include "gameplay/TeethValList.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Project::Scripts::Teeth::OnReceiveTeethCount;
using Project::Scripts::Teeth::TeethCheck;
using Project::Scripts::Teeth::TeethCleaning;
using Project::Scripts::Teeth::TeethCounter;

// Builds a jaw of teeth with LoadJaw, touches them with the paste volume through Clean, and reads
// the outcome from the two counter texts, the haptic pulses, the tooth's grade and its particle
// effect. LoadJaw fills the pointers below, so it must run before anything else uses them, and
// most checks also need StartPlay first. It appends to the two tooth vectors without emptying
// them, so a test that loads a second jaw must clear both beforehand.
class CleaningTest : public LevelTest {
protected:
    // A level with `dirty` Medium teeth, one inactive Medium tooth, one tooth
    // of every other grade, the paste volume and the counter with its panel.
    void LoadJaw(int dirty, bool lastDirtyHasEffect = true) {
        auto& medium = configs.Make(HealthLevel::Medium);
        auto& healthy = configs.Make(HealthLevel::Healthy);
        auto& bad = configs.Make(HealthLevel::Bad);
        auto& saw = configs.Make(HealthLevel::Saw);
        // Healthy stands second here, so code that took the first entry as the cleaned state would
        // turn a tooth Bad and fail the grade check.
        auto& list = configs.List({&bad, &healthy, &medium, &saw});
        Load([&] {
            paste = &Object("PasteVolume");
            Volume(*paste);
            Authored<float>(Attach<TeethCleaning>(*paste), "toothScale") = 1.5f;

            auto& counterObject = Object("Counter");
            // The panel is a child of the counter's object, so switching the panel off leaves the
            // object that carries the counter active.
            panel = &Object("Panel", &counterObject);
            cleanedText = &Attach<Platform::Text>(Object("Cleaned", panel));
            remainsText = &Attach<Platform::Text>(Object("Remains", panel));
            counter = &Attach<TeethCounter>(counterObject);
            Authored<Platform::Ref<Platform::Text>>(*counter, "teethCleanedText").Reset(cleanedText);
            Authored<Platform::Ref<Platform::Text>>(*counter, "teethRemainsText").Reset(remainsText);
            Authored<Platform::Ref<Platform::GameObject>>(*counter, "rootView").Reset(panel);

            for (int i = 0; i < dirty; ++i) {
                std::string name = "Dirty" + std::to_string(i);
                // With lastDirtyHasEffect false only the final dirty tooth lacks its effect: of
                // one tooth that is the tooth itself, of four it would be the last.
                teeth.push_back(&MakeTooth(name.c_str(), medium, &list, true, lastDirtyHasEffect || i + 1 < dirty));
            }
            // Kept out of both vectors, as no test touches it: it is there to show up in the
            // remaining count if inactive teeth were counted.
            MakeTooth("Hidden", medium, &list, false);
            others.push_back(&MakeTooth("Healthy", healthy, &list));
            others.push_back(&MakeTooth("Bad", bad, &list));
            others.push_back(&MakeTooth("Saw", saw, &list));
        });
    }
    // Touches the tooth and moves it off again, so it can be touched anew.
    void Clean(TeethCheck& tooth) {
        Touch(*paste, tooth.GetGameObject());
        tooth.GetTransform().SetPosition({1000, 0, 0});
        w.Frames(1);
    }
    // False both for an effect that is not playing and for a tooth that has none, so a false
    // result does not show that an effect exists.
    bool Sparkles(const TeethCheck& tooth) const {
        auto* effect = tooth.GetGameObject().GetComponentInChildren<Platform::ParticleSystem>(true);
        return effect && effect->IsPlaying();
    }
    float Height(const TeethCheck& tooth) const { return tooth.GetTransform().LocalScale().y; }

    Platform::GameObject* paste = nullptr;
    Platform::GameObject* panel = nullptr;
    Platform::Text* cleanedText = nullptr;
    Platform::Text* remainsText = nullptr;
    TeethCounter* counter = nullptr;
    std::vector<TeethCheck*> teeth;
    std::vector<TeethCheck*> others;
};

TEST_F(CleaningTest, CounterShowsCleanedTeethOfTheDirtyOnesAtStart) {
    LoadJaw(12);
    w.Frames(1);
    EXPECT_EQ(cleanedText->GetText(), "0");
    EXPECT_EQ(remainsText->GetText(), "12") << "the inactive dirty tooth is not counted";
    EXPECT_FALSE(panel->ActiveSelf()) << "hidden until play";
    StartPlay();
    EXPECT_TRUE(panel->ActiveSelf());

    // Seven contacts follow in all: three dirty teeth, the first of them again, and the three
    // other grades. Only the first three may change the count or give a pulse.
    for (int i = 0; i < 3; ++i) Clean(*teeth[static_cast<std::size_t>(i)]);
    Clean(*teeth[0]);  // already clean
    for (TeethCheck* other : others) Clean(*other);
    EXPECT_EQ(cleanedText->GetText(), "3");
    EXPECT_EQ(remainsText->GetText(), "12") << "the number of dirty teeth at the start does not go down";
    EXPECT_EQ(HapticPulses(Platform::HapticStrength::Light), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(teeth[static_cast<std::size_t>(i)]->teeth->teethType, HealthLevel::Healthy);
        EXPECT_TRUE(Sparkles(*teeth[static_cast<std::size_t>(i)]));
    }
    // The untouched fourth tooth is the control: an effect that played from the start would show
    // here.
    EXPECT_FALSE(Sparkles(*teeth[3]));
    for (TeethCheck* other : others) {
        EXPECT_FALSE(Sparkles(*other)) << other->GetGameObject().Name();
        EXPECT_NE(other->teeth->teethType, HealthLevel::Medium);
    }
}

TEST_F(CleaningTest, CleanedToothPulsesTowardsItsScaleAndSettlesBack) {
    LoadJaw(1);
    StartPlay();
    // Touch is used without Clean, so the tooth stays under the paste during the pulse and the
    // lasting contact must not keep it enlarged.
    Touch(*paste, teeth[0]->GetGameObject());
    w.Frames(5);
    // Both bounds are strict: above 1 the pulse has begun, and below the authored scale of 1.5 it
    // is still on its way and was not set in one jump.
    EXPECT_GT(Height(*teeth[0]), 1.0f);
    EXPECT_LT(Height(*teeth[0]), 1.5f);
    // The 85 frames since the touch are about 1.4 s at 60 a second, past the 1.1 s that the wait
    // and the pulse take together.
    w.Frames(80);
    EXPECT_FLOAT_EQ(Height(*teeth[0]), 1.0f) << "back at its height a second after the 0.1 s wait";
}

TEST_F(CleaningTest, EveryFinishSignalSendsTheCountBeforeThePanelHides) {
    struct Case {
        bool isWin;
        int finishSignals;
    };
    const Case cases[] = {{true, 1}, {false, 1}, {false, 3}};  // a loss repeats its signal
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isWin ? "win" : "loss");
        // LoadJaw appends, so without this teeth[0] would still be a tooth of the previous case's
        // level.
        teeth.clear();
        others.clear();
        LoadJaw(4);
        StartPlay();
        Clean(*teeth[0]);
        Clean(*teeth[1]);
        // The panel's state is read inside the handler, as after Fire returns it is hidden in
        // either order and the order could no longer be told.
        std::vector<std::pair<int, bool>> received;  // count, panel shown at that moment
        bus->Sub<OnReceiveTeethCount>(
            [&](OnReceiveTeethCount r) { received.emplace_back(r.TeethCount, panel->ActiveSelf()); });
        for (int i = 0; i < c.finishSignals; ++i) bus->Fire(FinishSignal{c.isWin, 0, c.isWin});
        // Each signal must send its own message, so the repeated loss gives three.
        ASSERT_EQ(received.size(), static_cast<std::size_t>(c.finishSignals));
        // Two of the four teeth were cleaned, so the message carries 2 and not the 4 counted at
        // the start, and the panel is still shown when it arrives.
        EXPECT_EQ(received[0], std::make_pair(2, true));
        // Only the count is compared for the last message, since an earlier signal may already
        // have hidden the panel.
        EXPECT_EQ(received.back().first, 2);
        EXPECT_FALSE(panel->ActiveSelf());
    }
}

TEST_F(CleaningTest, DirtyToothWithoutAnEffectFailsTheContactAndIsNotCounted) {
    LoadJaw(1, false);
    StartPlay();
    // Capturing starts after the load and the start of play, so the single error counted below
    // comes from the contact.
    Engine::LogCapture log;
    Clean(*teeth[0]);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("particle system of the cleaned tooth")) << log.Lines()[0].text;
    // The failed contact must leave no half-done cleaning behind: neither the count nor the grade
    // has changed.
    EXPECT_EQ(cleanedText->GetText(), "0");
    EXPECT_EQ(teeth[0]->teeth->teethType, HealthLevel::Medium);
}

}  // namespace
