// A frame of play must not reach the heap once the level has loaded: the
// drain, the steering, the counter's texts and the spinning saws and pickups.
#include <gtest/gtest.h>

#include "gameplay/Collectable.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/SwipeController.h"
#include "gameplay/TeethCounter.h"
#include "gameplay/TeethHoleReaction.h"
#include "tests/gameplay/LevelScene.h"
#include "tests/support/CountingNew.h"

TP_DEFINE_COUNTING_NEW

namespace {

using namespace GameplayTest;

class PlayAllocationTest : public LevelTest {};

TEST_F(PlayAllocationTest, FramesOfPlayDoNotAllocate) {
    Project::Scripts::ToothPaste::Collectable refill;
    refill.CollectableModifier.Amount = 5;
    Tube tube;
    Platform::Text* cleaned = nullptr;
    Load([&] {
        tube = MakeTube(-1);
        auto& swipe = Attach<Project::Scripts::ToothPaste::SwipeController>(*tube.object);
        Authored<float>(swipe, "axisSpeed") = 6;
        Authored<float>(swipe, "_minX") = -1e6f;
        Authored<float>(swipe, "_maxX") = 1e6f;
        auto& reaction = Attach<Project::Scripts::ToothPaste::TeethHoleReaction>(*tube.object);
        Authored<Platform::Ref<Platform::ParticleSystem>>(reaction, "pasteSystem").Reset(tube.pasteParticle);
        Authored<Platform::Ref<Platform::GameObject>>(reaction, "pasteParent").Reset(tube.object);

        auto& counterObject = Object("Counter");
        auto& counter = Attach<Project::Scripts::Teeth::TeethCounter>(counterObject);
        cleaned = &Attach<Platform::Text>(Object("Cleaned", &counterObject));
        Authored<Platform::Ref<Platform::Text>>(counter, "teethCleanedText").Reset(cleaned);
        Authored<Platform::Ref<Platform::Text>>(counter, "teethRemainsText")
            .Reset(&Attach<Platform::Text>(Object("Remains", &counterObject)));
        Authored<Platform::Ref<Platform::GameObject>>(counter, "rootView").Reset(&counterObject);

        auto& medium = configs.Make(HealthLevel::Medium);
        auto& saw = configs.Make(HealthLevel::Saw);
        for (int i = 0; i < 20; ++i) MakeTooth("Tooth", medium);
        for (int i = 0; i < 5; ++i) MakeTooth("Saw", saw);
        for (int i = 0; i < 5; ++i) {
            auto& pickup = Object("Pickup");
            pickup.GetTransform().SetPosition({-1000, 0, static_cast<float>(i)});
            Attach<Project::Scripts::ToothPaste::CollectableFinder>(pickup).amountNumber.Reset(&refill);
        }
    });
    StartPlay();
    float x = 0;
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Engine::InputEvents in;
            in.pointerWentDown = i == 0;
            in.pointerHeld = true;
            in.pointer = {x += 3, 200};
            w.world.SetInput(in);
            w.world.RunFrame();
        }
    };
    play(30);  // warms the animator's parameter and the engine's buffers
    TestSupport::CountAllocations count;
    play(120);
    EXPECT_EQ(count.Count(), 0);
    EXPECT_EQ(cleaned->GetText(), "0");
    EXPECT_LT(tube.Bulge(), 0.0f) << "the tube drained all along";
    EXPECT_NE(tube.object->GetTransform().Position().x, 0.0f) << "and was steered";
}

}  // namespace
