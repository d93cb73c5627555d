// A frame of play must not reach the heap once the level has loaded: the
// drain, the steering, the counter's texts, the spinning saws and pickups, the
// camera rig blending and shaking, the level's colours and the bend values.
#include <gtest/gtest.h>

#include "gameplay/AllColors.h"
#include "gameplay/CameraManager.h"
#include "gameplay/Collectable.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/LockCameraX.h"
#include "gameplay/RoundMesh.h"
#include "gameplay/SwipeController.h"
#include "gameplay/TeethCounter.h"
#include "gameplay/TeethHoleReaction.h"
#include "tests/gameplay/LevelScene.h"
#include "platform/virtual_camera.h"
#include "tests/support/CountingNew.h"

// Plays a crowded level and requires that 120 frames of it make no heap allocation. The scene is
// built, play begins and 30 warm-up frames pass before the counter exists, so one-time costs stay
// out of the count. The checks after the count show that the tube drained and moved, the cameras
// blended and the bend was written, since idle components would pass without proving anything.
TP_DEFINE_COUNTING_NEW

namespace {

using namespace GameplayTest;

// Adds nothing to the level fixture; it only gives the test a suite of its own.
class PlayAllocationTest : public LevelTest {};

TEST_F(PlayAllocationTest, FramesOfPlayDoNotAllocate) {
    // The refill, colours and materials live outside the builder because the scene's references
    // point at them in every later frame.
    Project::Scripts::ToothPaste::Collectable refill;
    refill.CollectableModifier.Amount = 5;
    Tube tube;
    Platform::Text* cleaned = nullptr;
    Project::Scripts::Colors::ColorSystem colors;
    Platform::Material gum, tooth;
    Platform::VirtualCamera* playView = nullptr;
    Load([&] {
        tube = MakeTube(-1);
        auto& swipe = Attach<Project::Scripts::ToothPaste::SwipeController>(*tube.object);
        Authored<float>(swipe, "axisSpeed") = 6;
        // Limits this wide keep the steering from resting against an edge while the pointer moves
        // on.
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
        // Teeth share one configuration and saws another; the number of objects multiplies any
        // allocation made per object and frame.
        for (int i = 0; i < 20; ++i) MakeTooth("Tooth", medium);
        for (int i = 0; i < 5; ++i) MakeTooth("Saw", saw);
        for (int i = 0; i < 5; ++i) {
            auto& pickup = Object("Pickup");
            // Far from the middle of the level along x, and one unit apart along z.
            pickup.GetTransform().SetPosition({-1000, 0, static_cast<float>(i)});
            Attach<Project::Scripts::ToothPaste::CollectableFinder>(pickup).amountNumber.Reset(&refill);
        }

        auto& rig = Object("Rig");
        auto& mix = Attach<Platform::MixingCamera>(rig);
        // All weight starts on the first view, Play; the finish blend has to bring it from 1 to 0.
        mix.weights = {1, 0};
        mix.outputCamera.Reset(&Attach<Platform::Camera>(Object("Main Camera")));
        for (const char* name : {"Play", "Finish"}) {
            auto& view = Object(name, &rig);
            auto& camera = Attach<Platform::VirtualCamera>(view);
            camera.follow.Reset(tube.object);
            camera.followOffset = {0, 7, -7};
            // Damping and noise are non-zero so that following and shaking have work to do in each
            // frame.
            camera.damping = {0.3f, 0.3f, 0.3f};
            camera.lookAt.Reset(tube.object);
            camera.noiseAmplitude = 0.05f;
            Attach<Project::Scripts::Cameras::LockCameraX>(view);
            // Keeps the first camera made, Play, for the shake added later.
            if (!playView) playView = &camera;
        }
        auto& manager = Attach<Project::Scripts::Cameras::CameraManager>(rig);
        Authored<Platform::Ref<Platform::MixingCamera>>(manager, "cameras").Reset(&mix);
        Authored<float>(manager, "animationSpeed") = 2.5f;

        level->allObjectsColor.Reset(&colors);
        auto& gumRenderer = Attach<Platform::MeshRenderer>(Object("Gum"));
        gumRenderer.material.Reset(&gum);
        auto& painter = Attach<Project::Scripts::Colors::AllColors>(level->GetGameObject());
        // Five fields share one material, which is enough here because the painted colours are not
        // checked.
        for (const char* field :
             {"_rendererPaste", "_rendererHealthyTooth", "_rendererMediumTooth", "_rendererSaw", "_paste"})
            Authored<Platform::Ref<Platform::Material>>(painter, field).Reset(&tooth);
        Authored<Platform::Ref<Platform::MeshRenderer>>(painter, "_rendererGum").Reset(&gumRenderer);
        Authored<Platform::Ref<Level>>(painter, "_levelController").Reset(level);
        auto& bend = Attach<Template::Effects::Shaders::RoundMesh>(Object("Bend"));
        bend.Center.Reset(tube.object);
        bend.Material.Reset(&gum);
        auto& bend2 = Attach<Template::Effects::Shaders::RoundMeshV2>(Object("Bend 2"));
        bend2.Center.Reset(tube.object);
        bend2.Material.Reset(&tooth);
    });
    StartPlay();
    // Starts the finish blend ahead of the warm-up, so that it can end before the weight is
    // checked.
    bus->Fire(Project::Scripts::ToothPaste::OnTriggerFinishAnimation{});
    float x = 0;
    // The pointer goes down in the first frame of a call and stays held, moving 3 pixels a frame.
    // Because x is kept between calls, it reaches 90 after the warm-up and 450 after the measured
    // frames.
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
    // Added after counting starts, so beginning a shake must not allocate either.
    playView->AddShake(0.3f, 0.5f);
    play(120);
    // Read straight after the frames, before the other checks, which may use the heap themselves.
    EXPECT_EQ(count.Count(), 0);
    // No tooth was cleaned in these frames, so the text stays at zero.
    EXPECT_EQ(cleaned->GetText(), "0");
    EXPECT_LT(tube.Bulge(), 0.0f) << "the tube drained all along";
    EXPECT_NE(tube.object->GetTransform().Position().x, 0.0f) << "and was steered";
    EXPECT_EQ(Platform::Scenes::Find("Rig")->GetComponent<Platform::MixingCamera>()->GetWeight(0), 0.0f)
        << "the finish blend ran its course";
    // Equal to the tube's position after the last frame, with 0 as the fourth component. The tube
    // is being steered, so a centre written only at load would not match.
    EXPECT_EQ(gum.GetVector("_Center"), Platform::Vector4(tube.object->GetTransform().LocalPosition(), 0));
}

}  // namespace
