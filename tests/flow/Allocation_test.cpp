// The frames of a loss repeat the loss signal; once the first has been
// handled, the repeats must not reach the heap.
#include "flow/FinishLevelHandler.h"
#include "flow/FinishView.h"
#include "tests/flow/FlowScene.h"
#include "tests/support/CountingNew.h"

// Checks that a loss already on screen costs no heap memory while its signal keeps coming. One
// level gets a lose panel with just a view and an amount text, five rounds of signal and frame let
// the first loss do its work, and 85 more rounds run under an allocation counter. The text and the
// events are read last, to show that the loss was really handled.
TP_DEFINE_COUNTING_NEW

namespace FlowTest {
namespace {

using Template::Scripts::UI::WinLose::FinishLevelHandler;
using Template::Scripts::UI::WinLose::FinishView;

using LossAllocationTest = FlowSceneTest;

TEST_F(LossAllocationTest, RepeatedLossSignalsDoNotAllocate) {
    Platform::Text* amount = nullptr;
    BuildList(2, [&amount](int) {
        auto& handler = Attach<FinishLevelHandler>(Object("Finish"));
        auto& panel = Object("LosePanel");
        auto& lose = Attach<FinishView>(panel);
        auto& view = Object("View", &panel);
        amount = &Attach<Platform::Text>(Object("Amount", &view));
        Authored<Platform::Ref<Platform::GameObject>>(lose, "_view").Reset(&view);
        Authored<Platform::Ref<Platform::Text>>(lose, "_earnText").Reset(amount);
        Authored<Platform::Ref<FinishView>>(handler, "_fail").Reset(&lose);
        Authored<Platform::Ref<FinishView>>(handler, "_success").Reset(&lose);
    });
    Load(1);
    auto lossFrames = [this](int frames) {
        for (int i = 0; i < frames; ++i) {
            Bus().Fire(FinishLevelHandler::FinishSignal{false, 0, false});
            world.RunFrame();
        }
    };
    lossFrames(5);
    TestSupport::CountAllocations count;
    lossFrames(85);
    // Read before TakeEvents(), which fills a vector and would itself allocate.
    EXPECT_EQ(count.Count(), 0);
    EXPECT_EQ(amount->GetText(), "$0");
    EXPECT_EQ(TakeEvents().size(), 2u) << "the level start and one failure";
}

}  // namespace
}  // namespace FlowTest
