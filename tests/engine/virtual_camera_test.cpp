// The virtual-camera package: a pipeline places, aims and shakes a view and
// calls its extensions after each stage with the state as that stage left it;
// a mixing camera blends its children by weight into the real camera after
// every LateUpdate, whatever the weights sum to.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/registration.h"
#include "platform/time.h"
#include "platform/virtual_camera.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::CameraStage;
using Platform::CameraState;
using Platform::GameObject;
using Platform::Vector3;
using TestSupport::Attach;
using TestSupport::Object;

// Records every hook call; optionally moves the state after one stage.
class StageRecorder : public Platform::CameraExtension {
public:
    struct Call {
        CameraStage stage;
        Vector3 position;
    };
    std::vector<Call> calls;
    bool moveAfterBody = false;
    Vector3 moveTo{0, 0, 0};

    void PostPipelineStageCallback(Platform::VirtualCamera&, CameraStage stage, CameraState& state, float) override {
        calls.push_back({stage, state.rawPosition});
        if (moveAfterBody && stage == CameraStage::Body) state.rawPosition = moveTo;
    }
};

// Moves its object forward in LateUpdate, after which the rig must still see
// the new position in the same frame.
class LateMover : public Platform::Component {
public:
    void LateUpdate() override { GetTransform().Translate({0, 0, 1}, Platform::Space::World); }
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class VirtualCameras : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        Platform::Register<StageRecorder>("StageRecorder");
        Platform::Register<LateMover>("LateMover");
    }
    // A rig with two children, each following its own target from an offset.
    void Build() {
        w.Add("Rig", [this](Engine::World&) {
            target0 = &Object("Target0");
            target0->GetTransform().SetPosition({0, 0, 0});
            target1 = &Object("Target1");
            target1->GetTransform().SetPosition({10, 0, 0});
            auto& output = Object("Main Camera");
            camera = &Attach<Platform::Camera>(output);
            auto& rig = Object("Rig");
            mix = &Attach<Platform::MixingCamera>(rig);
            mix->outputCamera.Reset(camera);
            mix->weights = {1, 0};
            view0 = &Attach<Platform::VirtualCamera>(Object("View0", &rig));
            view0->follow.Reset(target0);
            view0->followOffset = {0, 2, -4};
            view0->fieldOfView = 40;
            Object("Not a view", &rig);  // children without a virtual camera do not count
            view1 = &Attach<Platform::VirtualCamera>(Object("View1", &rig));
            view1->follow.Reset(target1);
            view1->followOffset = {0, 2, -4};
            view1->fieldOfView = 80;
        });
        w.Load(0);
    }
    Vector3 Output() const { return camera->GetTransform().Position(); }

    TestSupport::World w;
    GameObject *target0 = nullptr, *target1 = nullptr;
    Platform::Camera* camera = nullptr;
    Platform::MixingCamera* mix = nullptr;
    Platform::VirtualCamera *view0 = nullptr, *view1 = nullptr;
};

TEST_F(VirtualCameras, ExtensionsRunAfterEachStageAndLaterStagesStartFromTheirChanges) {
    Build();
    auto& recorder = *view0->GetGameObject().AddComponent<StageRecorder>();
    recorder.moveAfterBody = true;
    recorder.moveTo = {3, 2, -4};
    view0->lookAt.Reset(target0);
    w.Frames(1);
    ASSERT_EQ(recorder.calls.size(), 4u);
    const CameraStage order[] = {CameraStage::Body, CameraStage::Aim, CameraStage::Noise, CameraStage::Finalize};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(recorder.calls[static_cast<std::size_t>(i)].stage, order[i]);
    ExpectNear(recorder.calls[0].position, {0, 2, -4});
    ExpectNear(recorder.calls[1].position, {3, 2, -4});
    // Aimed from the moved point: the view looks along target - moved position.
    Vector3 forward = view0->State().rawOrientation * Vector3(0, 0, 1);
    ExpectNear(forward, glm::normalize(Vector3(-3, -2, 4)));
    ExpectNear(Output(), {3, 2, -4});
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
}

TEST_F(VirtualCameras, MixingBlendsByWeightWhateverTheySumTo) {
    struct Case {
        std::vector<float> weights;
        float x;    // of the output: child 0 sits at x 0, child 1 at x 10
        float fov;  // 40 and 80
    };
    const Case cases[] = {
        {{1, 0}, 0, 40},    {{0, 1}, 10, 80},  {{0.5f, 0.5f}, 5, 60}, {{2, 2}, 5, 60},     {{0, 7}, 10, 80},
        {{3, 1}, 2.5f, 50}, {{-1, 1}, 10, 80}, {{1}, 0, 40},          {{0, 1.5f}, 10, 80},
    };
    Build();
    for (const Case& c : cases) {
        mix->weights = c.weights;
        w.Frames(1);
        EXPECT_NEAR(Output().x, c.x, 1e-4f) << "weights " << c.weights[0];
        EXPECT_NEAR(camera->fieldOfView, c.fov, 1e-3f);
        EXPECT_NEAR(Output().y, 2, 1e-4f);
    }
}

TEST_F(VirtualCameras, AllZeroWeightsOrNoLiveChildLeaveTheCameraWhereItWas) {
    Build();
    w.Frames(1);
    ExpectNear(Output(), {0, 2, -4});
    mix->weights = {0, 0};
    target0->GetTransform().SetPosition({0, 0, 50});
    w.Frames(2);
    ExpectNear(Output(), {0, 2, -4});
    // Child 1 weighs 1 but is inactive; child 0 weighs nothing.
    mix->weights = {0, 1};
    view1->GetGameObject().SetActive(false);
    w.Frames(1);
    ExpectNear(Output(), {0, 2, -4});
    mix->weights = {1, 1};
    w.Frames(1);
    ExpectNear(Output(), {0, 2, 46});
}

TEST_F(VirtualCameras, OrientationsBlendThroughTheShortWay) {
    Build();
    // Both views look at one point from either side: yaw +45 and -45 degrees.
    auto& point = Object("Point");
    point.GetTransform().SetPosition({5, 2, 1});
    view0->lookAt.Reset(&point);
    view1->lookAt.Reset(&point);
    mix->weights = {1, 1};
    w.Frames(1);
    Vector3 forward = camera->GetTransform().Rotation() * Vector3(0, 0, 1);
    ExpectNear(forward, {0, 0, 1});
    EXPECT_NEAR(glm::length(camera->GetTransform().Rotation()), 1.0f, 1e-5f);
}

TEST_F(VirtualCameras, BodyDampingStartsInPlaceThenApproaches) {
    Build();
    view0->damping = {0.5f, 0, 0};
    w.Frames(1);
    ExpectNear(Output(), {0, 2, -4});  // the first run is not damped
    target0->GetTransform().SetPosition({6, 0, 10});
    w.Frames(1);
    float share = 1.0f - std::exp(-(1.0f / 60.0f) / 0.5f);
    ExpectNear(Output(), {6 * share, 2, 6});  // y and z are rigid
    for (int i = 0; i < 600; ++i) w.Frames(1);
    ExpectNear(Output(), {6, 2, 6}, 1e-3f);
    // Frozen time holds the damped axis still.
    target0->GetTransform().SetPosition({0, 0, 10});
    Platform::Time::SetTimeScale(0);
    w.Frames(5);
    ExpectNear(Output(), {6, 2, 6}, 1e-3f);
    // Time running again with another damping: one step at the new share.
    Platform::Time::SetTimeScale(1);
    view0->damping = {0.25f, 0, 0};
    Vector3 before = Output();
    w.Frames(1);
    float quicker = 1.0f - std::exp(-(1.0f / 60.0f) / 0.25f);
    EXPECT_NEAR(Output().x, before.x * (1 - quicker), 1e-4f);
}

TEST_F(VirtualCameras, RigSeesWhatLateUpdateMoved) {
    Build();
    target0->AddComponent<LateMover>();
    w.Frames(2);
    ExpectNear(Output(), target0->GetTransform().Position() + Vector3(0, 2, -4));
}

TEST_F(VirtualCameras, ShakeWobblesThenFadesAndRepeats) {
    auto run = [this](std::vector<Vector3>& out) {
        Build();
        w.Frames(1);
        view0->AddShake(0.5f, 0.5f);
        for (int i = 0; i < 40; ++i) {
            w.Frames(1);
            out.push_back(Output());
        }
    };
    std::vector<Vector3> first, second;
    run(first);
    run(second);
    float most = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        float off = glm::length(first[i] - Vector3(0, 2, -4));
        most = std::max(most, off);
        EXPECT_LE(off, 0.5f * std::sqrt(2.0f) + 1e-4f);
        ExpectNear(first[i], second[i], 0);
    }
    EXPECT_GT(most, 0.1f);
    // Half a second is 30 frames: after it the view is back in place.
    ExpectNear(first.back(), {0, 2, -4});
}

TEST_F(VirtualCameras, MissingOutputCameraIsLoggedAndTheFrameGoesOn) {
    Build();
    mix->outputCamera.Reset(nullptr);
    Engine::LogCapture log;
    w.Frames(2);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("outputCamera")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_TRUE(mix->HasState());
}

}  // namespace
