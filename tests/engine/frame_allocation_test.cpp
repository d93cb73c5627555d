// A warm frame of play allocates nothing: 200 moving volumes making and
// breaking contacts, their hooks, and tweens started and finished all along.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics.h"
#include "engine/registration.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "tests/support/CountingNew.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::Vector3;

// Sways along x with a period of one second, so every second of frames
// repeats the last one and the warm-up has seen the busiest moment.
class Sway : public Platform::Component {
public:
    float phase = 0;
    Vector3 home{0, 0, 0};
    int contacts = 0;
    void Update() override {
        float t = static_cast<float>(Platform::Time::FrameCount() % 60) / 60.0f;
        GetTransform().SetLocalPosition(home + Vector3(1.5f * std::sin(6.2831853f * t + phase), 0, 0));
    }
    void OnTriggerEnter(Platform::Collider& other) override {
        ++contacts;
        // A short squash like a cleaned tooth's, on some of the contacts.
        if (contacts % 4 == 0) Platform::Tween::ScaleY(GetGameObject(), 1.2f, 0.2f);
    }
};

TEST(FrameAllocation, AWarmFrameWithMovingVolumesAndTweensAllocatesNothing) {
    Engine::RegisterEngineKinds();
    Platform::Register<Sway>("Sway");
    TestSupport::World w;
    w.Add("Track", [](Engine::World&) {
        for (int i = 0; i < 200; ++i) {
            std::string name = "V" + std::to_string(i);
            Platform::GameObject& o = TestSupport::Object(name.c_str());
            auto& sway = TestSupport::Attach<Sway>(o);
            sway.home = {static_cast<float>(i % 5) - 2.0f, 0, static_cast<float>(i / 5) * 1.5f};
            sway.phase = static_cast<float>(i) * 0.7f;
            o.GetTransform().SetLocalPosition(sway.home);
            if (i % 2 == 0) {
                auto& box = TestSupport::Attach<Platform::BoxCollider>(o);
                box.isTrigger = i % 4 == 0;
            } else {
                TestSupport::Attach<Platform::SphereCollider>(o).isTrigger = i % 3 == 0;
            }
        }
        Platform::GameObject& tube = TestSupport::Object("Tube");
        TestSupport::Attach<Platform::SphereCollider>(tube).isTrigger = true;
        Platform::Tween::ShakePosition(tube, 100.0f, {0.5f, 0, 0});
    });
    w.Load(0);
    auto frame = [&] {
        w.world.RunFrame();
        // The tube's move is replaced every 30 frames, from outside any hook.
        if (w.world.FrameCount() % 30 == 0) {
            Platform::GameObject* tube = Platform::Scenes::Find("Tube");
            float z = static_cast<float>(w.world.FrameCount() % 120) * 0.5f;
            Platform::Tween::MoveTo(*tube, {0, 0, z}, 0.4f);
        }
    };
    for (int i = 0; i < 240; ++i) frame();

    const std::size_t overlapsBefore = w.world.GetPhysics().OverlapCount();
    int contactsBefore = 0;
    for (auto* root : w.world.Roots())
        if (auto* s = root->GetComponent<Sway>()) contactsBefore += s->contacts;
    long allocations;
    {
        TestSupport::CountAllocations count;
        for (int i = 0; i < 240; ++i) frame();
        allocations = count.Count();
    }
    int contactsAfter = 0;
    for (auto* root : w.world.Roots())
        if (auto* s = root->GetComponent<Sway>()) contactsAfter += s->contacts;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(w.world.GetPhysics().VolumeCount(), 201u);
    EXPECT_GT(overlapsBefore, 0u);
    EXPECT_GT(contactsAfter - contactsBefore, 200) << "the frames measured did make contacts";
    EXPECT_GT(Platform::Tween::ActiveCount(), 0);
}

}  // namespace
