// The start screen and the finish flow of a level: the start tap, the win
// panel after its delay, the lose panel at once with one failure report, the
// payout into the balance, and the replay and next-level buttons.
#include "engine/log.h"
#include "flow/FinishLevelHandler.h"
#include "flow/FinishView.h"
#include "flow/StartMenu.h"
#include "tests/flow/FlowScene.h"

namespace FlowTest {
namespace {

using Template::Scripts::UI::StartMenu::StartMenu;
using Template::Scripts::UI::WinLose::FinishLevelHandler;
using Template::Scripts::UI::WinLose::FinishView;
using FinishSignal = FinishLevelHandler::FinishSignal;
using OnReceiveMoney = FinishLevelHandler::OnReceiveMoney;
using ObjectRef = Platform::Ref<Platform::GameObject>;

// The screens of a level as the level scenes author them.
struct Screens {
    StartMenu* menu = nullptr;
    Platform::GameObject* startView = nullptr;
    Platform::Button* startButton = nullptr;
    FinishLevelHandler* handler = nullptr;
    FinishView* win = nullptr;
    Platform::GameObject* winView = nullptr;
    Platform::GameObject* winEarn = nullptr;
    Platform::Text* winAmount = nullptr;
    Platform::Button* collect = nullptr;
    Platform::GameObject* loseView = nullptr;
    Platform::GameObject* loseEarn = nullptr;
    Platform::Button* replay = nullptr;
};

// Build() only registers scene functions; the pointers in `screens` are filled when a level loads
// and are replaced when another level, or the same one again, loads. So a test calls Build(), then
// Load(), and only then touches `screens` or Bus().
class FinishFlowTest : public FlowSceneTest {
protected:
    // Three scenes: the boot scene and two levels with the screens. A
    // negative delay keeps the authored default.
    void Build(float delayWin = -1) {
        // Runs at each level load, long after Build() has returned, so delayWin is captured by
        // value.
        BuildList(3, [this, delayWin](int) {
            Screens& s = screens;
            s.handler = &Attach<FinishLevelHandler>(Object("Finish"));
            if (delayWin >= 0) Authored<float>(*s.handler, "_delayWin") = delayWin;
            auto& canvas = Canvas();

            auto& startScreen = Object("StartScreen", &canvas);
            s.menu = &Attach<StartMenu>(startScreen);
            s.startView = &Object("StartView", &canvas, false);
            s.startButton = &Button("StartButton", *s.startView, {0, 0}, {{s.menu, "StartMenu::OnClick"}});
            Authored<ObjectRef>(*s.menu, "_view").Reset(s.startView);

            auto& winPanel = Object("WinPanel", &canvas);
            s.win = &Attach<FinishView>(winPanel);
            s.winView = &Object("View", &winPanel);
            s.winEarn = &Object("Earn", s.winView);
            auto& amount = Object("Amount", s.winEarn);
            s.winAmount = &Attach<Platform::Text>(amount);
            s.collect = &Button("Collect", *s.winView, {0, -300}, {{s.win, "FinishView::OnCollect"}});
            Authored<ObjectRef>(*s.win, "_view").Reset(s.winView);
            Authored<ObjectRef>(*s.win, "_earn").Reset(s.winEarn);
            Authored<Platform::Ref<Platform::Text>>(*s.win, "_earnText").Reset(s.winAmount);
            // The collect button calls the view's OnCollect, which runs this list; the handler's
            // OnPressNext is reached only through it. The replay button below is bound to the
            // handler directly.
            Authored<std::vector<Platform::Callback>>(*s.win, "_onPress")
                .push_back(Bind(*s.handler, "FinishLevelHandler::OnPressNext"));

            // The lose panel has an earned-amount group but no amount text.
            auto& losePanel = Object("LosePanel", &canvas);
            auto& lose = Attach<FinishView>(losePanel);
            s.loseView = &Object("View", &losePanel);
            s.loseEarn = &Object("Earn", s.loseView);
            s.replay = &Button("Replay", *s.loseView, {0, -300}, {{s.handler, "FinishLevelHandler::OnPressReplay"}});
            Authored<ObjectRef>(lose, "_view").Reset(s.loseView);
            Authored<ObjectRef>(lose, "_earn").Reset(s.loseEarn);

            Authored<Platform::Ref<FinishView>>(*s.handler, "_success").Reset(s.win);
            Authored<Platform::Ref<FinishView>>(*s.handler, "_fail").Reset(&lose);
        });
    }

    // Runs frames until the win panel shows; the scaled seconds it took.
    double SecondsUntilWinPanel(int maxFrames = 600) {
        double from = world.ScaledTime();
        // The frame limit turns a panel that never shows into a failed expectation instead of an
        // endless loop. Each round also empties the event log, so callers take the level start
        // event first or the check inside fails.
        for (int i = 0; i < maxFrames && !screens.winView->ActiveSelf(); ++i) {
            EXPECT_TRUE(TakeEvents().empty()) << "the win path reports nothing";
            world.RunFrame();
        }
        EXPECT_TRUE(screens.winView->ActiveSelf());
        return world.ScaledTime() - from;
    }

    Screens screens;
};

TEST_F(FinishFlowTest, StartScreenShowsOneFrameLaterAndGoesForGoodAtTheTap) {
    Build();
    // With time frozen before the load, a wait in scaled seconds would never end, so the view can
    // appear only if the wait counts frames.
    world.SetTimeScale(0);  // the level holds time still until the tap
    int started = 0;
    Load(1);
    // The bus comes from the MonoDI on the loaded scene's system object, so the subscription has
    // to follow Load().
    Bus().Sub<StartMenu::OnStartLevel>([&](StartMenu::OnStartLevel) { ++started; });
    EXPECT_FALSE(screens.startView->ActiveSelf());
    Frames(1);
    EXPECT_TRUE(screens.startView->ActiveSelf()) << "the wait counts frames, not frozen time";

    Tap(*screens.startButton);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(screens.startView->ActiveSelf());
    EXPECT_FALSE(screens.menu->GetGameObject().ActiveSelf());
    // Enough frames for a late show to bring the view back if the tap had not ended it.
    Frames(30);
    EXPECT_FALSE(screens.startView->ActiveSelf());
    EXPECT_EQ(started, 1);
}

TEST_F(FinishFlowTest, StartScreenTappedBeforeItShowsNeverShows) {
    Build();
    Load(1);
    // Calls the action directly because the button sits in a view that is still inactive. Tap()
    // would also run two frames, and the view shows after one.
    Bind(*screens.menu, "StartMenu::OnClick").Invoke();
    Frames(10);
    EXPECT_FALSE(screens.startView->ActiveSelf());
}

TEST_F(FinishFlowTest, BothPanelsStartHidden) {
    Build();
    Load(1);
    EXPECT_FALSE(screens.winView->ActiveSelf());
    EXPECT_FALSE(screens.loseView->ActiveSelf());
}

TEST_F(FinishFlowTest, LossShowsTheLosePanelAtOnceAndReportsTheStoredSceneOnce) {
    struct Case {
        std::optional<int> current, total;
        int expectLevel;
    };
    // With nothing stored, scene 1 is loaded and reported as level 1. With 2 and 7 stored the
    // report says 2, so it follows the current scene and not the total of finished ones.
    const Case cases[] = {{{}, {}, 1}, {2, 7, 2}};
    for (const Case& c : cases) {
        // Clears the preferences and the build list, so it must come before Build() and Store();
        // otherwise the scenes of the last case would keep the low indices.
        FreshInstall();
        Build();
        Store("CurrentScene", c.current);
        Store("TotalFinishedScenes", c.total);
        Load(c.current.value_or(1));
        // Drops the level start event, so that the comparison below sees the failure alone.
        TakeEvents();

        // The tube repeats its loss signal on every frame of its wait.
        Bus().Fire(FinishSignal{false, 0, true});
        EXPECT_TRUE(screens.loseView->ActiveSelf()) << "in the same frame as the signal";
        // The signal above carries true as its last field, which shows the earned group on a win;
        // a loss ignores it.
        EXPECT_FALSE(screens.loseEarn->ActiveSelf()) << "a loss never shows the earned amount";
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_fail", c.expectLevel}}));
        for (int frame = 0; frame < 90; ++frame) {
            world.RunFrame();
            Bus().Fire(FinishSignal{false, 0, false});
        }
        EXPECT_TRUE(TakeEvents().empty()) << "repeated losses are reported once";
        EXPECT_TRUE(screens.loseView->ActiveSelf());
        EXPECT_FALSE(screens.winView->ActiveSelf());
    }
}

TEST_F(FinishFlowTest, WinShowsTheWinPanelOnlyAfterTheDelay) {
    struct Case {
        float authored;
        double delay;
    };
    // The first case passes -1, so Build() leaves _delayWin alone and the default of 2 seconds is
    // measured; the second writes 0.5.
    const Case cases[] = {{-1, 2.0}, {0.5f, 0.5}};
    for (const Case& c : cases) {
        FreshInstall();
        Build(c.authored);
        Load(1);
        TakeEvents();
        Bus().Fire(FinishSignal{true, 0, true});
        double seconds = SecondsUntilWinPanel();
        // The panel can show only on a frame boundary, so it may be up to one frame late. The
        // small tolerance below the delay absorbs rounding in the summed frame times.
        EXPECT_GE(seconds, c.delay - 1e-4);
        EXPECT_LT(seconds, c.delay + world.DeltaTime());
        EXPECT_TRUE(screens.winEarn->ActiveSelf());
        EXPECT_EQ(screens.winAmount->GetText(), "$0");
        EXPECT_FALSE(screens.loseView->ActiveSelf());
        EXPECT_EQ(Money().PlayerMoney(), 0);
    }
}

TEST_F(FinishFlowTest, TwoWinsScheduleTwoShowsThatBothRun) {
    Build(1.0f);
    Load(1);
    TakeEvents();
    Bus().Fire(FinishSignal{true, 0, true});
    Frames(30);
    Bus().Fire(FinishSignal{true, 999, false});
    // The first show is due 1 second after the first signal, and the 30 frames have used about
    // half of that. A second signal that restarted the delay would give about 1 second here, and
    // one that replaced the payload would show $999 below.
    EXPECT_NEAR(SecondsUntilWinPanel(), 0.5, world.DeltaTime());
    EXPECT_EQ(screens.winAmount->GetText(), "$0");
    EXPECT_TRUE(screens.winEarn->ActiveSelf());
    while (screens.winAmount->GetText() == "$0" && world.ScaledTime() < 10) world.RunFrame();
    // The second show comes about half a second after the first. The loop above stops at 10 scaled
    // seconds, so a lost second show fails here instead of hanging.
    EXPECT_EQ(screens.winAmount->GetText(), "$999");
    EXPECT_FALSE(screens.winEarn->ActiveSelf()) << "the second show follows its own payload";
}

TEST_F(FinishFlowTest, EarnedAmountReadsAsMoneyText) {
    // 999 is written in full, while 1000 and 1500 turn into thousands with a comma before the
    // single decimal: 1500 gives 1,5K.
    const std::pair<int, const char*> cases[] = {{0, "$0"}, {999, "$999"}, {1000, "$1,0K"}, {1500, "$1,5K"}};
    Build();
    Load(1);
    for (auto [amount, expected] : cases) {
        // Calling Show() directly skips the signal and its delay, so one loaded scene serves all
        // the amounts.
        screens.win->Show(true, amount);
        EXPECT_EQ(screens.winAmount->GetText(), expected);
    }
}

TEST_F(FinishFlowTest, PayoutGoesIntoTheBalance) {
    struct Case {
        int money;
        std::optional<int> expectStored;
    };
    // An empty expectation means the key must be absent, which differs from a stored 0: payouts of
    // 0 and -5 leave the balance at 0 and write nothing.
    const Case cases[] = {{60, 60}, {0, {}}, {-5, {}}};
    for (const Case& c : cases) {
        FreshInstall();
        Build();
        Load(1);
        Bus().Fire(OnReceiveMoney{c.money});
        EXPECT_EQ(Money().PlayerMoney(), c.expectStored.value_or(0));
        EXPECT_EQ(Stored("PlayerMoney"), c.expectStored);
    }
}

TEST_F(FinishFlowTest, CollectOnTheWinPanelMovesToTheNextLevel) {
    Build(0.5f);
    Load(1);
    TakeEvents();
    Bus().Fire(FinishSignal{true, 0, true});
    // The collect button lies inside the win view, so the tap has to wait until that view is
    // active.
    SecondsUntilWinPanel();
    Tap(*screens.collect);
    // Pressing the button only requests the next scene; this frame applies the load.
    Frames(1);
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 2);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_finish", 1}, {"level_start", 2}}));
}

TEST_F(FinishFlowTest, CollectRunsTheRestOfItsCallbacksAfterOneFails) {
    Build(0.5f);
    Load(1);
    TakeEvents();
    auto& onPress = Authored<std::vector<Platform::Callback>>(*screens.win, "_onPress");
    // Goes in at index 0 and pushes OnPressNext to index 1, so scene 2 is reached only if the run
    // goes on past the failure.
    onPress.insert(onPress.begin(), Platform::Callback{});  // bound to nothing
    Bus().Fire(FinishSignal{true, 0, true});
    SecondsUntilWinPanel();
    // Capturing starts after the panel has shown, so the count covers just the tap and the load
    // that follows.
    Engine::LogCapture log;
    Tap(*screens.collect);
    Frames(1);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("_onPress[0]"));
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 2);
}

TEST_F(FinishFlowTest, ReplayOnTheLosePanelReplaysTheLevel) {
    Build();
    Store("CurrentScene", 2);
    Store("TotalFinishedScenes", 2);
    Load(2);
    TakeEvents();
    Bus().Fire(FinishSignal{false, 0, false});
    Tap(*screens.replay);
    Frames(1);
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 2);
    // The reload has run the scene function again, so this pointer already names the view of the
    // new scene, not the one that was tapped.
    EXPECT_FALSE(screens.loseView->ActiveSelf()) << "the level starts over";
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_fail", 2}, {"level_restart", 2}, {"level_start", 2}}));
    // A replay does not count as a finished level.
    EXPECT_EQ(Stored("TotalFinishedScenes"), 2);
}

}  // namespace
}  // namespace FlowTest
