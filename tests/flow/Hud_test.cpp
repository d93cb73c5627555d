// The heads-up display: the progress panel with its bar and labels, and the
// tap hint driven by its two signals.
#include "flow/ClickTutoralUi.h"
#include "flow/UiProgressView.h"
#include "flow/UiProgressViewBar.h"
#include "tests/flow/FlowScene.h"

namespace FlowTest {
namespace {

using Template::Scripts::UI::Progress::UiProgressData;
using Template::Scripts::UI::Progress::UiProgressView;
using Template::Scripts::UI::Progress::UiProgressViewBar;
using Template::Scripts::UI::Tutorial::ClickTutoralUi;
using TutorialSignal = ClickTutoralUi::ClickTutorialSignal;
using TutorialPosition = ClickTutoralUi::ClickTutorialAnchorPositionSignal;

// Drives the heads-up display in small hand-built scenes and checks what ends up on its objects.
// Both fixtures hand BuildList a callback that attaches the components, fills their authored
// references by field name and keeps raw pointers to the objects the tests look at. Load(1) then
// opens the level, so a test body starts with a running scene. The progress tests call
// SignalOnEvent on the view directly; the hint tests fire signals on the bus and use RunFor to let
// the delayed animation come due.
class ProgressTest : public FlowSceneTest {
protected:
    void SetUp() override {
        FlowSceneTest::SetUp();
        BuildList(2, [this](int) {
            auto& canvas = Canvas();
            auto& panel = Object("Panel", &canvas);
            // The view sits on its own object beside the panel, not under it, so hiding the panel
            // leaves the view's object active.
            view = &Attach<UiProgressView>(Object("Progress", &canvas));
            auto& barObject = Object("Bar", &panel);
            bar = &Attach<Platform::RectTransform>(barObject);
            bar->sizeDelta = {400, 30};  // authored at its full length
            auto& viewBar = Attach<UiProgressViewBar>(barObject);
            current = &Attach<Platform::Text>(Object("Current", &panel));
            next = &Attach<Platform::Text>(Object("Next", &panel));
            Authored<Platform::Ref<Platform::RectTransform>>(viewBar, "_bar").Reset(bar);
            Authored<Platform::Ref<Platform::Text>>(viewBar, "_currentLevelText").Reset(current);
            Authored<Platform::Ref<Platform::Text>>(viewBar, "_nextLevelText").Reset(next);
            Authored<Platform::Ref<Platform::GameObject>>(*view, "_panel").Reset(&panel);
            Authored<Platform::Ref<UiProgressViewBar>>(*view, "_viewBar").Reset(&viewBar);
        });
        Load(1);
    }
    UiProgressView* view = nullptr;
    Platform::RectTransform* bar = nullptr;
    Platform::Text* current = nullptr;
    Platform::Text* next = nullptr;
};

TEST_F(ProgressTest, BarWidthIsTheAuthoredLengthTimesTheFraction) {
    // The order matters. 1.5 gives 600, so the fraction is not capped at the full length. The 1
    // after the 0 must give 400 again, which works only if the width comes from the remembered
    // authored length: scaling the current width would stay at 0.
    const std::pair<float, float> cases[] = {{0.25f, 100}, {1.5f, 600}, {0, 0}, {1, 400}, {0.25f, 100}};
    for (auto [fraction, width] : cases) {
        view->SignalOnEvent({true, fraction, 3, 4});
        EXPECT_FLOAT_EQ(bar->sizeDelta.x, width) << fraction;
        EXPECT_FLOAT_EQ(bar->sizeDelta.y, 30) << "the height stays";
    }
    EXPECT_EQ(current->GetText(), "3");
    EXPECT_EQ(next->GetText(), "4");
}

TEST_F(ProgressTest, HiddenPanelStillUpdates) {
    // A hidden panel still takes the numbers, 0.5 of 400 being 200, so nothing stale shows when it
    // is switched on again.
    view->SignalOnEvent({false, 0.5f, 7, 8});
    EXPECT_FALSE(Platform::Scenes::Find("Canvas/Panel")->ActiveSelf());
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 200);
    EXPECT_EQ(current->GetText(), "7");
    EXPECT_EQ(next->GetText(), "8");
    view->SignalOnEvent({true, 0.5f, 7, 8});
    EXPECT_TRUE(Platform::Scenes::Find("Canvas/Panel")->ActiveSelf());
}

class TapHintTest : public FlowSceneTest {
protected:
    void SetUp() override {
        FlowSceneTest::SetUp();
        BuildList(2, [this](int) {
            auto& canvas = Canvas();
            auto& hint = Object("Hint", &canvas);
            rect = &Attach<Platform::RectTransform>(hint);
            animator = &Attach<Platform::Animator>(Object("Hand", &hint));
            // Kept outside the hint, so that hiding the hint does not switch off the component
            // that listens for the signals.
            auto& tutorial = Attach<ClickTutoralUi>(Object("Tutorial", &canvas));
            Authored<Platform::Ref<Platform::RectTransform>>(tutorial, "_view").Reset(rect);
            Authored<Platform::Ref<Platform::Animator>>(tutorial, "_animator1").Reset(animator);
        });
        Load(1);
    }
    bool Shown() const { return rect->GetGameObject().ActiveSelf(); }
    // Asks for the hand's own active flag, not its parent's, so this can be true while the hint
    // around it is hidden.
    bool Animating() const { return animator->Enabled() && animator->GetGameObject().ActiveSelf(); }
    // Runs frames for about this many seconds of game time; the seconds
    // until the animation came on, if it did.
    std::optional<double> RunFor(double seconds) {
        double from = world.ScaledTime();
        std::optional<double> on;
        // The small slack absorbs rounding in the summed frame times, which could otherwise cost
        // one more frame.
        while (world.ScaledTime() - from < seconds - 1e-6) {
            world.RunFrame();
            // Looked at after each frame, so the time found can be up to a frame late; the tests
            // allow one DeltaTime for that.
            if (!on && animator->Enabled()) on = world.ScaledTime() - from;
        }
        return on;
    }

    Platform::RectTransform* rect = nullptr;
    Platform::Animator* animator = nullptr;
};

TEST_F(TapHintTest, StartsHidden) {
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(animator->Enabled());
    EXPECT_FALSE(animator->GetGameObject().ActiveSelf());
    EXPECT_FALSE(RunFor(2).has_value());
}

TEST_F(TapHintTest, StartShowsAtOnceAndAnimatesHalfASecondLater) {
    Bus().Fire(TutorialSignal{true});
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(animator->Enabled());
    std::optional<double> on = RunFor(1);
    ASSERT_TRUE(on.has_value());
    EXPECT_NEAR(*on, 0.5, world.DeltaTime());
    EXPECT_TRUE(Animating());
}

TEST_F(TapHintTest, SecondStartRestartsTheDelay) {
    Bus().Fire(TutorialSignal{true});
    EXPECT_FALSE(RunFor(0.3).has_value());
    Bus().Fire(TutorialSignal{true});
    // Counted from the second start. Had the first delay gone on, the animation would come on
    // after about 0.2 s.
    std::optional<double> on = RunFor(1);
    ASSERT_TRUE(on.has_value());
    EXPECT_NEAR(*on, 0.5, world.DeltaTime()) << "0.5 s after the second start, not the first";
}

TEST_F(TapHintTest, StopSoonAfterStartStillSwitchesTheAnimationOn) {
    Bus().Fire(TutorialSignal{true});
    RunFor(0.2);
    Bus().Fire(TutorialSignal{false});
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(animator->Enabled());
    // 0.2 s of the half second have passed, so the pending start comes due about 0.3 s into this
    // run.
    std::optional<double> on = RunFor(1);
    ASSERT_TRUE(on.has_value()) << "the pending start is not cancelled by a stop";
    EXPECT_NEAR(*on, 0.3, world.DeltaTime());
    EXPECT_TRUE(Animating());
    EXPECT_FALSE(Shown());
}

TEST_F(TapHintTest, PositionSignalMovesTheHintThenStartsOrStopsIt) {
    // The position has three components but the anchored position two: the 99 is dropped.
    Bus().Fire(TutorialPosition{true, {120, -40, 99}});
    EXPECT_EQ(rect->anchoredPosition, Platform::Vector2(120, -40));
    EXPECT_TRUE(Shown());
    Bus().Fire(TutorialPosition{false, {-10, 300, 0}});
    EXPECT_EQ(rect->anchoredPosition, Platform::Vector2(-10, 300)) << "a stop still moves the hint";
    EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace FlowTest
