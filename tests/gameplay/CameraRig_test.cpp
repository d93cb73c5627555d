// The level's camera rig: the finish blend from child 0 to child 1, the x pin
// after the body stage, and the plain smoothed follow.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "gameplay/CameraManager.h"
#include "gameplay/CameraMovement.h"
#include "gameplay/LockCameraX.h"
#include "gameplay/OnTriggerFinishAnimation.h"
#include "platform/virtual_camera.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Platform::CameraStage;
using Platform::Vector3;
using Project::Scripts::Cameras::CameraManager;
using Project::Scripts::Cameras::CameraMovement;
using Project::Scripts::Cameras::LockCameraX;
using Project::Scripts::ToothPaste::OnTriggerFinishAnimation;

// Each test loads its own scene. LoadRig fills mix and manager from that scene, so both hold only
// until the next load, and tests that call Load directly leave them null.
class CameraRigTest : public LevelTest {
protected:
    // A mixing camera with the manager on it and two children, in play.
    void LoadRig(float animationSpeed, float weight0 = 1, float weight1 = 0) {
        // Capturing the parameters by reference works because Load builds the scene before it
        // returns, which is also why mix and manager can be used straight after it.
        Load([&] {
            auto& rig = Object("Rig");
            mix = &Attach<Platform::MixingCamera>(rig);
            // Weights go by child index: 0 belongs to Play and 1 to Finish, in the order the two
            // children are added below. Swapping those lines would turn the blend round.
            mix->weights = {weight0, weight1};
            mix->outputCamera.Reset(&Attach<Platform::Camera>(Object("Main Camera")));
            Attach<Platform::VirtualCamera>(Object("Play", &rig));
            Attach<Platform::VirtualCamera>(Object("Finish", &rig));
            manager = &Attach<CameraManager>(rig);
            Authored<Platform::Ref<Platform::MixingCamera>>(*manager, "cameras").Reset(mix);
            Authored<float>(*manager, "animationSpeed") = animationSpeed;
        });
        // The level holds the time scale at 0 until the start signal, so the rig is started first
        // and then given one running frame before a test fires the finish.
        StartPlay();
        w.Frames(1);
    }
    float W0() const { return mix->GetWeight(0); }
    float W1() const { return mix->GetWeight(1); }

    Platform::MixingCamera* mix = nullptr;
    CameraManager* manager = nullptr;
};

TEST_F(CameraRigTest, FinishBlendStepsAThirdOfTheFixedStepAFrameAndNeverStops) {
    LoadRig(1);
    // With speed 1 a step is 0.02 / 3, or 1/150, so a full blend takes 150 steps whatever the
    // length of the frame.
    const float step = 0.02f / 3.0f;
    w.Frames(5);
    EXPECT_EQ(W0(), 1.0f) << "idle until the finish line";
    bus->Fire(OnTriggerFinishAnimation{});  // the first step runs at once
    EXPECT_FLOAT_EQ(W0(), 1 - step);
    EXPECT_FLOAT_EQ(W1(), step);
    w.Frames(148);  // 149 steps
    EXPECT_NEAR(W0(), step, 1e-5f);
    w.Frames(1);  // the 150th step leaves the float residue of 150 x 1/150
    EXPECT_NEAR(W0(), 0, 1e-5f);
    EXPECT_NEAR(W1(), 1, 1e-5f);
    // Step 151: less than one step is left in weight 0, so it lands on exactly 0. Weight 1 has no
    // such stop and goes to about 151/150, just over 1.
    w.Frames(1);
    EXPECT_EQ(W0(), 0.0f);
    EXPECT_GT(W1(), 1.0f);
    // 151 steps so far and 100 more make 251, which puts weight 1 near 1.673.
    w.Frames(100);
    EXPECT_EQ(W0(), 0.0f);
    EXPECT_NEAR(W1(), 251 * step, 1e-4f) << "one step a frame, past 1 without end";
}

TEST_F(CameraRigTest, BlendStepEdgeCases) {
    struct Case {
        float speed, weight0, weight1;
        float after0, after1;  // weights after the first step
    };
    // Weight 1 gains the full step even when weight 0 has less to give: from 0.003 the first falls
    // to 0 while the second rises by 0.00667. At speed 2.5 a step is 0.05 / 3, or 1/60.
    const Case cases[] = {
        {1, 0.003f, 0, 0, 0.02f / 3},            // below one step: 0, never negative
        {0, 1, 0, 1, 0},                         // speed 0: the view stays on child 0
        {2.5f, 1, 0, 1 - 0.05f / 3, 0.05f / 3},  // the levels' speed: about a second
    };
    for (const Case& c : cases) {
        LoadRig(c.speed, c.weight0, c.weight1);
        bus->Fire(OnTriggerFinishAnimation{});
        EXPECT_FLOAT_EQ(W0(), c.after0) << "speed " << c.speed;
        EXPECT_FLOAT_EQ(W1(), c.after1) << "speed " << c.speed;
        w.Frames(3);
        EXPECT_GE(W0(), 0.0f);
    }
    // 2.5 reaches child 1 alone within 61 frames at 60 a second.
    LoadRig(2.5f);
    bus->Fire(OnTriggerFinishAnimation{});
    // The step made inside Fire and these 59 make 60 steps of 1/60. On paper that is the whole
    // way, but float rounding leaves a little above 0, which the next step clears.
    w.Frames(59);
    EXPECT_GT(W0(), 0.0f);
    w.Frames(1);
    EXPECT_EQ(W0(), 0.0f);
}

TEST_F(CameraRigTest, MissingMixingCameraEndsTheRoutineWithOneError) {
    LoadRig(1);
    // The reference is taken away only after the rig has loaded and play has begun, so the routine
    // itself is what meets the missing camera.
    Authored<Platform::Ref<Platform::MixingCamera>>(*manager, "cameras").Reset(nullptr);
    Engine::LogCapture log;
    bus->Fire(OnTriggerFinishAnimation{});
    w.Frames(10);
    // Ten frames pass, yet just one error is logged: the routine ends at the first failure instead
    // of repeating it each frame, and none is left pending.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("cameras"));
    EXPECT_EQ(w.world.PendingRoutineCount(), 0u);
}

TEST_F(CameraRigTest, LockCameraXPinsOnlyAfterTheBodyStage) {
    LockCameraX lock;
    EXPECT_FLOAT_EQ(lock.mXPosition, -35.88f);
    Platform::Register<LockCameraX>("LockCameraX");
    // Older content names the field m_xPosition: the same value.
    Authored<float>(lock, "m_xPosition") = 4.5f;
    EXPECT_EQ(lock.mXPosition, 4.5f);
    const CameraStage stages[] = {CameraStage::Body, CameraStage::Aim, CameraStage::Noise, CameraStage::Finalize};
    // The lock is a local object that is not attached to this view. The view only serves as the
    // argument of the callback, which the test calls by hand for each stage.
    Load([] { Attach<Platform::VirtualCamera>(Object("View")); });
    auto& view = *Platform::Scenes::Find("View")->GetComponent<Platform::VirtualCamera>();
    for (CameraStage stage : stages) {
        // A fresh state for each stage keeps the x pinned in the body stage from showing up in the
        // checks of the later ones.
        Platform::CameraState state;
        state.rawPosition = {1, 2, 3};
        lock.PostPipelineStageCallback(view, stage, state, 0.02f);
        EXPECT_EQ(state.rawPosition, (stage == CameraStage::Body ? Vector3(4.5f, 2, 3) : Vector3(1, 2, 3)));
    }
}

TEST_F(CameraRigTest, LockedViewFollowsTheTubeButNotSideways) {
    Load([] {
        auto& tube = Object("Tube");
        auto& rig = Object("Rig");
        auto& mix = Attach<Platform::MixingCamera>(rig);
        mix.outputCamera.Reset(&Attach<Platform::Camera>(Object("Main Camera")));
        auto& view = Object("Play", &rig);
        auto& camera = Attach<Platform::VirtualCamera>(view);
        camera.follow.Reset(&tube);
        camera.followOffset = {0, 9, -9};
        camera.lookAt.Reset(&tube);
        camera.lookAtOffset = {0, 0, 10};
        Authored<float>(Attach<LockCameraX>(view), "mXPosition") = 0;
    });
    StartPlay();
    auto& tube = Platform::Scenes::Find("Tube")->GetTransform();
    auto& camera = Platform::Scenes::Find("Main Camera")->GetTransform();
    // Position plus follow offset gives (2.4, 11, 21), and the lock then replaces x with 0. The
    // aim point is the tube plus (0, 0, 10), or (2.4, 2, 40), so the view direction from the
    // camera is (2.4, -9, 19).
    tube.SetPosition({2.4f, 2, 30});
    w.Frames(1);
    EXPECT_EQ(camera.Position(), Vector3(0, 11, 21));
    // Aimed from the pinned point, so it turns towards the tube's lane.
    Vector3 forward = camera.Forward();
    EXPECT_NEAR(forward.x, glm::normalize(Vector3(2.4f, -9, 19)).x, 1e-5f);
}

TEST_F(CameraRigTest, CameraMovementCoversItsShareOfTheWayAndLooksAtTheTarget) {
    struct Case {
        float smoothSpeed;
        float expectedX;  // after one frame of 1/60 s, target moved from x 0 to 6
    };
    // The share covered in a frame is smoothSpeed / 60, held at 1: 30 goes half of the 6 units, 60
    // all of them, 600 no further than that, and 0 none.
    const Case cases[] = {{60, 6}, {600, 6}, {30, 3}, {0, 0}};
    for (const Case& c : cases) {
        Load([&] {
            auto& target = Object("Target");
            auto& cam = Object("Cam");
            // The camera starts at the same offset from the target that it ends with at full
            // share, so only x changes when the target moves sideways.
            cam.GetTransform().SetPosition({0, 5, -5});
            auto& follow = Attach<CameraMovement>(cam);
            follow.target.Reset(&target);
            follow.smoothSpeed = c.smoothSpeed;
        });
        StartPlay();
        auto& cam = Platform::Scenes::Find("Cam")->GetTransform();
        Platform::Scenes::Find("Target")->GetTransform().SetPosition({6, 0, 0});
        w.Frames(1);
        EXPECT_EQ(cam.Position(), Vector3(c.expectedX, 5, -5)) << "smoothSpeed " << c.smoothSpeed;
        // The direction is taken from the camera's new position, so a dot product near 1 shows
        // that it turns to the target after moving, even when it covers only part of the way.
        Vector3 toTarget = glm::normalize(Vector3(6, 0, 0) - cam.Position());
        EXPECT_NEAR(glm::dot(cam.Forward(), toTarget), 1.0f, 1e-5f);
    }
}

}  // namespace
