// The money sample: its bindable actions change the balance through the
// injected MoneySystem, and every frame the label shows the balance and the
// decrement button is pressable exactly when 20 coins can be taken.
#include <optional>

#include "flow/MoneySystem.h"
#include "platform/preferences.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "samples/MoneyExample.h"
#include "tests/samples/SampleScene.h"

namespace SampleTest {
namespace {

using Template::Scripts::Monetization::MoneySystem;
using Template::Scripts::Samples::MoneyExample;

// Drives the money sample through a stored balance, a scene built in code and actions looked up by
// name. A test seeds the PlayerMoney preference and loads the scene, then presses and compares the
// stored number with what the label and the button show. A press reaches the preference at once,
// but the display is refreshed once per frame, so a frame must run before Label or
// DecrementPressable can show the change.
class MoneySample : public SampleSceneTest {
protected:
    // The balance is stored before the scene loads, so the components meet it from their first
    // frame. Callers read the label as soon as this returns, which relies on loading having
    // refreshed the display already.
    void LoadWithBalance(int balance) {
        Platform::Preferences::SetInt("PlayerMoney", balance);
        w.Add("Money", [](Engine::World&) {
            Attach<MoneySystem>(System());
            Platform::GameObject& canvas = Object("Canvas");
            auto& example = Attach<MoneyExample>(canvas);
            Platform::GameObject& label = Object("Balance", &canvas);
            example.MoneyText.Reset(&Attach<Platform::Text>(label));
            Platform::GameObject& button = Object("Decrement", &canvas);
            example.Decrement.Reset(&Attach<Platform::Button>(button));
        });
        w.Load(0);
    }
    // Runs an action the way a button press does: by its registered name.
    static void Press(const char* action) {
        const Platform::ActionInfo* info = Platform::FindAction(action);
        // The assertion leaves only this helper: it keeps a null info from being dereferenced, but
        // the calling test goes on.
        ASSERT_NE(info, nullptr) << action;
        info->invoke(Platform::Scenes::Find("Canvas")->GetComponent<MoneyExample>());
    }
    static std::string Label() {
        return Platform::Scenes::Find("Canvas/Balance")->GetComponent<Platform::Text>()->GetText();
    }
    static bool DecrementPressable() {
        return Platform::Scenes::Find("Canvas/Decrement")->GetComponent<Platform::Button>()->interactable;
    }
};

TEST_F(MoneySample, BelowTwentyTheDecrementIsRefusedUntilTenMoreArrive) {
    LoadWithBalance(19);
    EXPECT_EQ(Label(), "19");
    EXPECT_FALSE(DecrementPressable());

    Press("MoneyExample::OnDecrementWith20");
    w.Frames(1);
    EXPECT_EQ(Platform::Preferences::GetInt("PlayerMoney", -1), 19);
    EXPECT_EQ(Label(), "19");

    // 19 + 10 = 29 is read back with no frame in between, which shows that the action itself
    // stores the balance.
    Press("MoneyExample::OnIncrepemtnWith10");
    EXPECT_EQ(Platform::Preferences::GetInt("PlayerMoney", -1), 29);
    // The display follows on the next frame.
    EXPECT_FALSE(DecrementPressable());
    w.Frames(1);
    EXPECT_EQ(Label(), "29");
    EXPECT_TRUE(DecrementPressable());

    Press("MoneyExample::OnDecrementWith20");
    w.Frames(1);
    EXPECT_EQ(Platform::Preferences::GetInt("PlayerMoney", -1), 9);
    EXPECT_EQ(Label(), "9");
    EXPECT_FALSE(DecrementPressable());
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

TEST_F(MoneySample, ExactlyTwentyCanBeTakenDownToZero) {
    LoadWithBalance(20);
    EXPECT_TRUE(DecrementPressable());
    Press("MoneyExample::OnDecrementWith20");
    w.Frames(1);
    EXPECT_EQ(Label(), "0");
    EXPECT_FALSE(DecrementPressable());
}

// 2147483647 is the largest 32-bit int, so adding anything to it in the comparison with 20 would
// overflow.
TEST_F(MoneySample, TheLargestBalanceIsShownInFull) {
    LoadWithBalance(2147483647);
    EXPECT_EQ(Label(), "2147483647");
    EXPECT_TRUE(DecrementPressable());
}

}  // namespace
}  // namespace SampleTest
