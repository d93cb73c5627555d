// Frames of the input and money samples do not reach the heap once warm:
// reading keys, moving, firing the signal and refreshing the balance label.
#include "flow/MoneySystem.h"
#include "platform/preferences.h"
#include "platform/ui.h"
#include "samples/InputSignalSystem.h"
#include "samples/InputSystem.h"
#include "samples/MoneyExample.h"
#include "samples/PlayerController.h"
#include "samples/PlayerMoveController.h"
#include "samples/PlayerSignalController.h"
#include "samples/PlayerSingle.h"
#include "tests/samples/SampleScene.h"
#include "tests/support/CountingNew.h"

// Puts the input and money samples in one scene, runs them until warm and then requires 120
// further frames to make no counted heap allocation.
TP_DEFINE_COUNTING_NEW

namespace SampleTest {
namespace {

using namespace Template::Scripts::Samples;

TEST_F(SampleSceneTest, WarmFramesOfTheInputAndMoneySamplesAllocateNothing) {
    Platform::Preferences::SetInt("PlayerMoney", 19);
    w.Add("Samples", [](Engine::World&) {
        Platform::GameObject& system = System();
        Attach<InputSystem>(system);
        Attach<Template::Scripts::Monetization::MoneySystem>(system);
        Attach<PlayerSingle>(Object("Player"));
        Attach<PlayerMoveController>(Object("Mover"));
        Attach<PlayerController>(Object("Self"));
        Attach<InputSignalSystem>(Object("SignalInput"));
        Attach<PlayerSignalController>(Object("SignalPlayer"));
        auto& money = Attach<MoneyExample>(Object("Canvas"));
        money.MoneyText.Reset(&Attach<Platform::Text>(Object("Balance")));
        money.Decrement.Reset(&Attach<Platform::Button>(Object("Decrement")));
    });
    w.Load(0);
    // Held keys make the controllers move and the signal fire in the counted frames; an idle scene
    // would leave that code out of the measurement.
    Hold({Platform::Key::W, Platform::Key::D});
    // One-time allocations of the first frames fall before the count begins.
    w.Frames(10);
    long allocations = 0;
    {
        TestSupport::CountAllocations count;
        w.Frames(120);
        // Copied out so that the check runs after the counter's scope has ended.
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0);
    // Zero allocations prove little if a sample failed instead of running, so errors are ruled out
    // too.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

}  // namespace
}  // namespace SampleTest
