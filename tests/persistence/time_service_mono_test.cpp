// The scene component ticks its updaters with the frame time after the time scale.
#include "persistence/time/time_service_mono.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/world.h"

namespace {

using namespace Template::Scripts::Time;

struct Recorder final : IUpdater {
    std::vector<float> seen;
    void OnUpdate(float& deltaTime) override { seen.push_back(deltaTime); }
};

TEST(TimeServiceMono, TicksWithTheScaledFrameTime) {
    Engine::World world;
    Platform::GameObject& object = world.NewObject("Time", nullptr);
    // The world takes over the component, so the test keeps only a reference, which is good for as
    // long as the world holds the component.
    auto& mono =
        static_cast<TimeServiceMono&>(world.AttachComponent(object, std::make_unique<TimeServiceMono>(), nullptr));
    world.Activate(object);
    Recorder recorder;
    mono.Register(recorder);

    world.SetTimeScale(1.0f);
    world.RunFrame(0.5f);
    // A time scale of 0 does not stop the ticks: the updater is still called and gets 0.5 * 0 = 0.
    world.SetTimeScale(0.0f);
    world.RunFrame(0.5f);
    EXPECT_EQ(recorder.seen, (std::vector<float>{0.5f, 0.0f}));

    mono.UnRegister(recorder);
    world.SetTimeScale(1.0f);
    world.RunFrame(0.25f);
    // The third frame must add nothing, so the count stays at the two earlier frames.
    EXPECT_EQ(recorder.seen.size(), 2u);
}

}  // namespace
