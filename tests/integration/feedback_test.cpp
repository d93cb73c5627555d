// What the player sees of a run on the real level 1, read off the screen's
// objects between frames: the progress bar, the paste gauge and the cost of a
// hit, the red edge flash, the drag hint of the first level, and the figures
// of the lose panel.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "gameplay/TrackRun.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/PasteGauge.h"
#include "gameplay/RunSummary.h"
#include "platform/mesh_deformation.h"
#include "platform/preferences.h"
#include "platform/rendering.h"
#include "platform/virtual_camera.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

using Project::Scripts::Feedback::PasteGauge;
using Project::Scripts::Feedback::RunSummary;
using Project::Scripts::Feedback::TrackRun;
using Session = TestSupport::ContentSession;

// Plays scripted input through real levels and compares what the screen's objects show with
// figures worked out from the tube's position and its bulge. A Session loads a level and advances
// it by frames, up to a time or until a condition holds, and between steps the helpers look
// objects up by path in the live scene. A Session must therefore exist before a helper is called.
// The formula test needs no scene and pins the share and text arithmetic that the other tests lean
// on.
bool Shown(const char* path) {
    Platform::GameObject* object = Platform::Scenes::Find(path);
    return object && object->ActiveInHierarchy();
}

// A missing object or Text gives a message with the path, so a failed comparison says what was
// absent. Passed to std::stoi, that message throws instead.
std::string TextOf(const char* path) {
    Platform::GameObject* object = Platform::Scenes::Find(path);
    auto* text = object ? object->GetComponent<Platform::Text>() : nullptr;
    return text ? text->GetText() : std::string("<no text at ") + path + ">";
}

float Width(const char* path) {
    return Platform::Scenes::Find(path)->GetComponent<Platform::RectTransform>()->sizeDelta.x;
}

float TubeZ() { return Platform::Scenes::Find("Tube")->GetTransform().Position().z; }

// Zero is a full tube, and the value falls towards LoseThreshold as paste is used;
// PasteGauge::Share turns it into the share that is left.
float Bulge() { return Platform::Scenes::Find("Tube")->GetComponent<Platform::BulgeModifier>()->amount.z; }

// Tapped once, the tube runs straight down the middle lane: through two holes
// and out of paste before the finish line.
constexpr const char* kIdle = "0.5 down 270 800\n0.6 up\n";

constexpr const char* kBar = "Canvas/Progress/Panel/Track/Fill";
constexpr const char* kGauge = "Canvas/PasteGauge/Track/Fill";

class Feedback : public TestSupport::TempDirTest {};

TEST(FeedbackFormulas, SharesAndTexts) {
    EXPECT_FLOAT_EQ(TrackRun::Share(0, 100, 25), 0.25f);
    EXPECT_FLOAT_EQ(TrackRun::Share(0, 100, -5), 0.0f);
    EXPECT_FLOAT_EQ(TrackRun::Share(0, 100, 130), 1.0f);
    EXPECT_FLOAT_EQ(TrackRun::Share(50, 50, 60), 0.0f);  // no track in front of the tube
    EXPECT_FLOAT_EQ(TrackRun::Share(50, 10, 60), 0.0f);
    EXPECT_FLOAT_EQ(PasteGauge::Share(0), 1.0f);
    EXPECT_FLOAT_EQ(PasteGauge::Share(Project::Scripts::ToothPaste::PasteAnimation::LoseThreshold), 0.0f);
    EXPECT_FLOAT_EQ(PasteGauge::Share(-35), 0.75f);
    EXPECT_FLOAT_EQ(PasteGauge::Share(-170), 0.0f);  // squeezed past empty
    EXPECT_FLOAT_EQ(PasteGauge::Share(10), 1.0f);    // a refill past full
    EXPECT_EQ(RunSummary::Format("YOU GOT {0}% OF THE WAY", 42), "YOU GOT 42% OF THE WAY");
    EXPECT_EQ(RunSummary::Format("{0}", -3), "-3");
    EXPECT_EQ(RunSummary::Format("no number", 7), "no number");
}

TEST_F(Feedback, ProgressBarRunsFromTheFirstTapToTheEndAndTheLosePanelSaysHowFar) {
    Session run(_dir, 3, kIdle, 1);
    run.Frames(3);
    // Read while the panel is still hidden, so the lookup has to reach inactive objects too.
    const float full = Width("Canvas/Progress/Panel/Track");
    EXPECT_FALSE(Shown("Canvas/Progress/Panel")) << "hidden on the start screen";

    ASSERT_TRUE(run.StepUntil([] { return Shown("Canvas/Progress/Panel"); }, 60));
    // Taken on the first frame that shows the panel, so that the test measures from the same place
    // as the bar.
    float startZ = TubeZ();
    float finishZ = Platform::Scenes::FindWithTag("FinishLevel")->GetTransform().Position().z;
    // Below any real width, so the first comparison passes.
    float last = -1;
    for (int i = 0; i < 200; ++i) {
        run.Frames(1);
        float width = Width(kBar);
        EXPECT_GE(width, last) << "the bar never shrinks while the tube runs";
        last = width;
    }
    // Both sides are shares of the whole: a tube a quarter of the way from start to finish should
    // fill a quarter of the track, give or take 0.02.
    EXPECT_NEAR(last / full, (TubeZ() - startZ) / (finishZ - startZ), 0.02f);
    EXPECT_EQ(TextOf("Canvas/Progress/Panel/Current/Label"), "1");
    EXPECT_EQ(TextOf("Canvas/Progress/Panel/Next/Label"), "2");

    // Limits are in frames at 60 a second, so this allows ten seconds.
    ASSERT_TRUE(run.StepUntil([] { return Shown("Canvas/LosePanel/View"); }, 10 * 60));
    EXPECT_FALSE(Shown("Canvas/Progress/Panel"));
    // The share is rounded down, so 42.9 is told as 42. The position is read after the panel is
    // up, which relies on the tube standing still once the run is lost.
    int share = static_cast<int>(std::floor(100 * (TubeZ() - startZ) / (finishZ - startZ)));
    EXPECT_GT(share, 0);
    EXPECT_LT(share, 100);
    EXPECT_EQ(TextOf("Canvas/LosePanel/View/Progress"), "YOU GOT " + std::to_string(share) + "% OF THE WAY");
    EXPECT_EQ(TextOf("Canvas/LosePanel/View/Cleaned"), "0 TEETH CLEANED");
}

TEST_F(Feedback, PasteGaugeEmptiesWarnsBelowAQuarterAndAHitShowsItsCostAndFlashes) {
    // Level 2: the first level with holes, one in the middle lane.
    Session run(_dir, 3, kIdle, 2);
    run.Frames(3);
    const float full = Width(kGauge);
    EXPECT_FALSE(Shown("Canvas/PasteGauge"));
    ASSERT_TRUE(run.StepUntil([] { return Shown("Canvas/PasteGauge"); }, 60));
    EXPECT_NEAR(Width(kGauge), full, 2);
    EXPECT_FALSE(Shown("Canvas/PasteGauge/Cost"));
    EXPECT_FALSE(Shown("Canvas/HitFlash/Top"));

    // The first hole of the middle lane.
    auto hit = [&run] {
        for (const auto& e : run.trace)
            if (e.value("type", "") == "OnPasteHit") return true;
        return false;
    };
    auto cameraX = [] { return Platform::Scenes::FindFirstActive<Platform::Camera>()->GetTransform().Position().x; };
    run.Frames(1);
    const float steadyX = cameraX();
    ASSERT_TRUE(run.StepUntil(hit, 5 * 60));
    // The tag shows the hit's whole cost at once, before the drain has taken it.
    float before = Bulge();
    EXPECT_TRUE(Shown("Canvas/PasteGauge/Cost"));
    std::string label = TextOf("Canvas/PasteGauge/Cost/Text");
    ASSERT_GE(label.size(), 3u);
    EXPECT_EQ(label.front(), '-');
    EXPECT_EQ(label.back(), '%');
    EXPECT_TRUE(Shown("Canvas/HitFlash/Top"));
    auto* edge = Platform::Scenes::Find("Canvas/HitFlash/Left")->GetComponent<Platform::Image>();
    float peak = edge->color.a;
    EXPECT_GT(peak, 0.3f);
    float shaken = 0;
    for (int i = 0; i < 10; ++i, run.Frames(1)) shaken = std::max(shaken, std::fabs(cameraX() - steadyX));
    EXPECT_GT(shaken, 0.05f) << "the view shakes";
    EXPECT_LT(edge->color.a, peak) << "the flash fades";
    run.Frames(30);
    EXPECT_FALSE(Shown("Canvas/HitFlash/Left")) << "gone within a second";
    EXPECT_FLOAT_EQ(cameraX(), steadyX) << "and settles";
    run.Frames(30);  // 70 frames, past the second of faster drain
    EXPECT_EQ(TextOf("Canvas/PasteGauge/Cost/Text"), label) << "the tag does not count up";
    // What the hit took beyond the level's own drain over those frames.
    float base = std::fabs(
        Platform::Scenes::Find("Tube")->GetComponent<Project::Scripts::ToothPaste::PasteAnimation>()->temporaryValue);
    float extra = (before - Bulge()) - base * 2 * 70 / 60.0f;
    int cost =
        static_cast<int>(std::lround(100 * extra / -Project::Scripts::ToothPaste::PasteAnimation::LoseThreshold));
    EXPECT_GT(cost, 0);
    EXPECT_NEAR(std::stoi(label.substr(1)), cost, 2);
    run.Frames(60);
    EXPECT_FALSE(Shown("Canvas/PasteGauge/Cost"));

    auto* fill = Platform::Scenes::Find(kGauge)->GetComponent<Platform::Image>();
    const Platform::Color normal = fill->color;
    ASSERT_TRUE(run.StepUntil([] { return PasteGauge::Share(Bulge()) < 0.25f; }, 10 * 60));
    run.Frames(1);
    EXPECT_NE(fill->color, normal) << "the warning colour";
    float biggest = 1;
    for (int i = 0; i < 30; ++i, run.Frames(1))
        biggest = std::max(biggest, Platform::Scenes::Find("Canvas/PasteGauge")->GetTransform().LocalScale().x);
    EXPECT_GT(biggest, 1.05f) << "the gauge pulses while warning";
}

TEST_F(Feedback, TheFirstLevelShowsTheDragHintUntilTheFirstDrag) {
    // The first tap starts the run. The second press has moved 2 pixels by 1.52 s and 20 by 1.6 s,
    // so the looks at 1.55 s and 1.65 s fall on either side of the real drag.
    const char* input = "0.5 down 270 800\n0.6 up\n1.5 down 270 800\n1.52 move 268 800\n1.6 move 250 800\n1.7 up\n";
    {
        Session run(_dir, 3, input, 1);
        run.Frames(3);
        EXPECT_FALSE(Shown("Canvas/Tutorial/Hint"));
        EXPECT_FALSE(Shown("Canvas/Tutorial/Goal"));
        run.Until(1.2);
        EXPECT_TRUE(Shown("Canvas/Tutorial/Hint"));
        EXPECT_TRUE(Shown("Canvas/Tutorial/Goal"));
        EXPECT_TRUE(Shown("Canvas/Tutorial/Hint/Hand")) << "animated half a second after the start";
        auto* hand = Platform::Scenes::Find("Canvas/Tutorial/Hint/Hand")->GetComponent<Platform::RectTransform>();
        float x = hand->anchoredPosition.x;
        run.Frames(10);
        EXPECT_NE(hand->anchoredPosition.x, x) << "the hand swings as a drag would";
        run.Until(1.55);
        EXPECT_TRUE(Shown("Canvas/Tutorial/Hint")) << "two pixels are not a drag yet";
        run.Until(1.65);
        EXPECT_FALSE(Shown("Canvas/Tutorial/Hint"));
        EXPECT_FALSE(Shown("Canvas/Tutorial/Goal"));
    }
    {
        // A player past the first level is not taught again.
        Session run(_dir, 3, input, 1);
        // Set before the test steps any frame, so the tap at 0.5 s already starts the run of a
        // player with two finished levels.
        Platform::Preferences::SetInt("TotalFinishedScenes", 2);
        run.Until(1.0);
        EXPECT_FALSE(Shown("Canvas/Tutorial/Hint"));
        EXPECT_FALSE(Shown("Canvas/Tutorial/Goal"));
    }
}

TEST_F(Feedback, NoEffectRunsOnAfterItsMomentUnlessAuthoredToLoop) {
    std::string route = TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt");
    Session run(_dir, 3, route, 1);
    run.Frames(3);
    int bursts = 0;
    std::vector<Platform::ParticleSystem*> systems;
    // How long each system had been playing when last seen emitting: a play
    // is new when it was not emitting then or has started again since.
    std::map<const Platform::ParticleSystem*, float> playing;
    ASSERT_TRUE(run.StepUntil(
        [&] {
            systems.clear();
            Platform::Scenes::FindAll(systems, true);
            for (Platform::ParticleSystem* p : systems) {
                if (!p->IsEmitting()) {
                    // Forgetting a system that has stopped makes its next emission count as a new
                    // play.
                    playing.erase(p);
                    continue;
                }
                auto seen = playing.find(p);
                // A system last seen at 0.40 s and now at 0.02 s was played again between two
                // looks without being seen to stop, so it counts as another burst.
                if (seen == playing.end() || p->PlayedFor() < seen->second) ++bursts;
                playing[p] = p->PlayedFor();
                EXPECT_FALSE(p->PlayedFor() > 3 && !p->loop)
                    << p->GetGameObject().Path() << " still emits " << p->PlayedFor() << " s after it was played";
                // Ends the stepping at once, so a system that runs on is not reported again on
                // every later frame.
                if (p->PlayedFor() > 3 && !p->loop) return true;
            }
            return Shown("Canvas/WinPanel/View");
        },
        20 * 60));
    // StepUntil also returns true when a system that runs on ends the loop, so the panel is
    // checked by itself.
    EXPECT_TRUE(Shown("Canvas/WinPanel/View"));
    // The cleaned teeth, the refills and the finish line's confetti.
    EXPECT_GT(bursts, 20);

    // A burst stops by itself and starts again on the next play.
    auto* pickup = Platform::Scenes::Find("Tube/PickupEffect")->GetComponent<Platform::ParticleSystem>();
    // A looping system would not stop by itself, and the check below would mean nothing.
    ASSERT_FALSE(pickup->loop);
    pickup->Play();
    // The cast drops the fraction, and two more frames make up for it: a duration of 0.33 s gives
    // 19 + 2 = 21 frames.
    run.Frames(static_cast<int>(pickup->duration * 60) + 2);
    EXPECT_FALSE(pickup->IsEmitting());
    pickup->Play();
    EXPECT_TRUE(pickup->IsEmitting());
}

// From the win panel on: the shown total only counts up, pick by pick, the
// prompt gives way to the payout at the third pick, and the coins fly behind
// the panel's texts (before them in the drawing order) into the balance.
TEST_F(Feedback, ThePayoutCountsUpAndItsCoinsFlyIntoTheBalance) {
    std::string route = TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/win_and_pick.txt");
    Session run(_dir, 3, route, 1);
    ASSERT_TRUE(run.StepUntil([] { return Shown("Canvas/WinPanel/View"); }, 20 * 60));
    auto coin = [](int k) { return "Canvas/WinPanel/View/FlyingCoins/Coin " + std::to_string(k); };
    int last = 0, between = 0, flying = 0, total = 0, totals = 0, collectFrames = 0;
    for (int i = 0; i < 20 * 60 && collectFrames < 120; ++i) {
        run.Frames(1);
        int shownTotal = std::stoi(TextOf("Canvas/WinPanel/View/Total/Amount"));
        EXPECT_GE(shownTotal, total) << "the total only counts up (frame " << i << ")";
        totals += shownTotal != total ? 1 : 0;
        total = shownTotal;
        if (!Shown("Canvas/WinPanel/View/Collect")) {
            EXPECT_EQ(TextOf("Canvas/WinPanel/View/Hint"), "PICK 3 TEETH");
            continue;
        }
        ++collectFrames;
        int shown = std::stoi(TextOf("Canvas/Coins/Amount"));
        EXPECT_GE(shown, last) << "the balance only counts up";
        last = shown;
        for (int k = 0; k < 8; ++k) flying += Shown(coin(k).c_str()) ? 1 : 0;
        if (shown > 0 && shown < total) ++between;
    }
    ASSERT_EQ(collectFrames, 120) << "the third pick came";
    EXPECT_GT(totals, 6) << "each pick's total was counted up to, not jumped to";
    EXPECT_GT(flying, 0);
    EXPECT_GT(between, 0) << "the balance passes through values between 0 and the payout";
    EXPECT_GT(total, 0);
    EXPECT_EQ(last, total) << "a fresh game's balance is the payout once every coin has landed";
    EXPECT_EQ(TextOf("Canvas/WinPanel/View/Hint"), "+" + std::to_string(total) + " COINS")
        << "the result, not the prompt";
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(Shown(coin(k).c_str()));
    // The coins' container comes before every text of the panel.
    Platform::GameObject* view = Platform::Scenes::Find("Canvas/WinPanel/View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Child(0)->Name(), "FlyingCoins");
}

TEST_F(Feedback, EveryTapTargetIsAtLeast44CssPixelsOnAPhone) {
    Session run(_dir, 3, "", 1);
    // A 390x844 phone in CSS pixels, as the browser lays the game out.
    run.GetWorld().SetScreenSize(390, 844);
    // The new size is set first and these frames follow, so the layout can take it up before the
    // rectangles are read.
    run.Frames(3);
    std::vector<Platform::Button*> buttons;
    Platform::Scenes::FindAll(buttons, true);
    // Without this, a lookup that found no buttons would let the loop pass with nothing measured.
    ASSERT_GT(buttons.size(), 8u);
    for (Platform::Button* button : buttons) {
        auto* rect = button->GetGameObject().GetComponent<Platform::RectTransform>();
        ASSERT_NE(rect, nullptr);
        // The screen size was given in CSS pixels, so the rectangle on the screen is in CSS pixels
        // as well and can be held against 44 directly.
        Platform::Vector2 size = rect->ScreenRectangle().Size();
        EXPECT_GE(size.x, 44) << button->GetGameObject().Path();
        EXPECT_GE(size.y, 44) << button->GetGameObject().Path();
    }
}

// The streak in the trace: one OnCleanStreak a cleaned tooth, with the clean
// sound of the same frame a semitone higher each time (at most an octave),
// praise at 5, 10 and 20, and back to the bottom after a hit.
TEST_F(Feedback, AStreakIsCountedPraisedAndRaisesTheCleanSoundUntilAHitBreaksIt) {
    struct Step {
        long frame;
        int count;
        std::string praise;
        double pitch;
    };
    auto steps = [](const std::vector<nlohmann::json>& trace) {
        std::vector<Step> found;
        std::map<long, double> cleanPitch;
        for (const auto& e : trace)
            if (e.value("event", "") == "sound" && e.value("name", "") == "clean") cleanPitch[e["frame"]] = e["pitch"];
        for (const auto& e : trace)
            if (e.value("type", "") == "OnCleanStreak") {
                long frame = e["frame"];
                int count = e["Count"];
                found.push_back({frame, count, e["Praise"], cleanPitch.count(frame) ? cleanPitch[frame] : 0.0});
            }
        return found;
    };
    {
        // Level 1 steered well: every dirty tooth in one run.
        Session run(_dir, 3, TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt"), 1);
        bool praised = false, counted = false;
        ASSERT_TRUE(run.StepUntil(
            [&] {
                praised = praised || (Shown("Canvas/Praise") && TextOf("Canvas/Praise/Text") == "GREAT!");
                counted = counted || (Shown("Canvas/Streak") && TextOf("Canvas/Streak/Text") == "STREAK 12");
                return Shown("Canvas/WinPanel/View");
            },
            20 * 60));
        EXPECT_TRUE(praised);
        EXPECT_TRUE(counted);
        std::vector<Step> streak = steps(run.trace);
        ASSERT_GE(streak.size(), 20u);
        for (std::size_t i = 0; i < streak.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(streak[i].count, static_cast<int>(i) + 1);
            int n = static_cast<int>(i) + 1;
            EXPECT_EQ(streak[i].praise, n == 5 ? "NICE!" : n == 10 ? "GREAT!" : n == 20 ? "AMAZING!" : "");
            EXPECT_NEAR(streak[i].pitch, std::exp2(std::min(n - 1, 12) / 12.0), 0.001);
        }
    }
    {
        // Level 2: four dirty teeth on the left, back into the middle lane's
        // first hole, then left again for the next two.
        const char* input =
            "0.5 down 270 800\n0.6 up\n"
            "0.75 down 270 800\n0.77 move 230 800\n0.79 move 190 800\n0.81 move 150 800\n0.9 up\n"
            "2.35 down 150 800\n2.37 move 190 800\n2.39 move 230 800\n2.41 move 270 800\n2.5 up\n"
            "3.0 down 270 800\n3.02 move 230 800\n3.04 move 190 800\n3.06 move 150 800\n3.15 up\n";
        Session run(_dir, 3, input, 2);
        run.Until(5.0);
        long hit = -1;
        for (const auto& e : run.trace)
            if (hit < 0 && e.value("type", "") == "OnPasteHit") hit = e["frame"];
        ASSERT_GT(hit, 0) << "the hole was hit";
        std::vector<Step> streak = steps(run.trace);
        std::vector<int> counts;
        for (const Step& s : streak) counts.push_back(s.count);
        ASSERT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 0, 1, 2}));
        EXPECT_EQ(streak[4].frame, hit) << "broken in the frame of the hit";
        EXPECT_EQ(streak[4].pitch, 0) << "a break sounds nothing";
        EXPECT_NEAR(streak[3].pitch, std::exp2(3 / 12.0), 0.001);
        EXPECT_NEAR(streak[5].pitch, 1.0, 0.001) << "the next clean starts at the bottom again";
    }
}

}  // namespace
