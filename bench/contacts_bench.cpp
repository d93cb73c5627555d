// Trigger contacts per frame on a level-like track: volumes in five lanes
// along a track whose length grows with their number (the density of a real
// level stays the same), each swaying a little every frame so that contacts
// begin and end all the time. Reports the time per frame and per volume, the
// broadphase's candidate pairs per volume and the overlaps; with a steady
// density the cost should grow about linearly with the number of volumes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics.h"
#include "engine/registration.h"
#include "engine/world.h"
#include "platform/physics.h"

namespace {

using Platform::Vector3;

struct Track {
    Engine::World world;
    std::vector<Platform::Transform*> transforms;
    std::vector<Vector3> homes;
    std::vector<float> phases;

    explicit Track(int count) {
        Engine::RegisterEngineKinds();
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> size(0.7f, 1.3f), unit(0, 1);
        for (int i = 0; i < count; ++i) {
            Platform::GameObject& o = world.NewObject("Volume", nullptr);
            Vector3 home(static_cast<float>(i % 5) - 2.0f, 0, static_cast<float>(i / 5) * 1.6f);
            o.GetTransform().SetLocalPosition(home);
            std::unique_ptr<Platform::Collider> collider;
            if (i % 3 == 0) {
                auto sphere = std::make_unique<Platform::SphereCollider>();
                sphere->radius = size(rng) * 0.5f;
                collider = std::move(sphere);
            } else {
                auto box = std::make_unique<Platform::BoxCollider>();
                box->size = Vector3(size(rng), 1, size(rng));
                collider = std::move(box);
            }
            collider->isTrigger = unit(rng) < 0.5f;
            world.AttachComponent(o, std::move(collider), nullptr);
            world.Activate(o);
            transforms.push_back(&o.GetTransform());
            homes.push_back(home);
            phases.push_back(unit(rng) * 6.2831853f);
        }
    }

    // A sway of up to 0.4 units across the lanes, a little further each frame.
    void Move(long frame) {
        float t = static_cast<float>(frame) * 0.05f;
        for (std::size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetLocalPosition(homes[i] + Vector3(0.4f * std::sin(t + phases[i]), 0, 0));
    }
};

void ContactsPerFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Track track(count);
    Engine::Physics& physics = track.world.GetPhysics();
    long frame = 0;
    // Warm: buffers at their size, the sweep array sorted.
    for (; frame < 10; ++frame) {
        track.Move(frame);
        physics.Contacts();
    }
    double candidates = 0, overlaps = 0;
    for (auto _ : state) {
        track.Move(frame++);
        physics.Contacts();
        candidates += static_cast<double>(physics.CandidateCount());
        overlaps += static_cast<double>(physics.OverlapCount());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["volumes"] = count;
    state.counters["per_volume"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["candidates_per_volume"] = candidates / frames / count;
    state.counters["overlaps"] = overlaps / frames;
}

}  // namespace

BENCHMARK(ContactsPerFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
