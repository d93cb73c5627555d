// A headless frame of the real first level in play (all hooks, contacts,
// routines, tweens), the same frame in the level made 10 and 100 times as
// long, and the render list built from it, with the allocations counted per
// frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/registration.h"
#include "backends/headless/input_script.h"
#include "backends/headless/null_host.h"
#include "engine/content_loader.h"
#include "engine/host.h"
#include "engine/preferences.h"
#include "engine/render_list.h"
#include "gameplay/TeethCheck.h"
#include "platform/log.h"
#include "platform/random.h"
#include "tests/support/GameStart.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts every allocation of this benchmark binary; the figure is reported as
// a counter, not asserted.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kLevel = 1;
// Frames of one play-through before the level is loaded again: the tube is
// still running then, so every measured frame is a frame of play.
constexpr int kFramesPerRun = 300;

void StartLevel(Engine::World& world) {
    world.RequestLoad(kLevel);
    Engine::InputEvents in;
    world.SetInput(in);
    world.RunFrame();
    // The first press starts the level; the pointer stays held and sweeps
    // sideways so steering, cleaning and pickups all happen.
    in.pointerWentDown = true;
    in.pointerHeld = true;
    in.pointer = {270, 200};
    world.SetInput(in);
    world.RunFrame();
}

// The game started on the null host (no saved game, the random source
// seeded), level 1 loaded from the content and its first press given. The
// frames are the world's own, without the session's input queue.
struct LevelInPlay {
    LevelInPlay() {
        Engine::StartOptions options = TestSupport::GameStart(1);
        std::string error;
        if (!session.Start(options, error)) Platform::Log::Error(error);
        StartLevel(world);
    }
    Headless::NullHost host;
    Engine::Session session{host};
    Engine::World& world = session.GetWorld();
};

// Level 1 made `times` as long: every tooth of its jaw copied times - 1 times,
// each copy one track length further on, so the level holds that many times
// the teeth (114 to 11,400) while what happens around the tube stays the same.
void Lengthen(int times) {
    Platform::GameObject* jaw = Platform::Scenes::Find("Jaw");
    if (!jaw || times <= 1) return;
    std::vector<Platform::GameObject*> teeth(jaw->Children().begin(), jaw->Children().end());
    float first = 1e30f, last = -1e30f, step = 1e30f;
    for (Platform::GameObject* tooth : teeth) {
        float z = tooth->GetTransform().LocalPosition().z;
        first = std::min(first, z);
        last = std::max(last, z);
    }
    for (Platform::GameObject* tooth : teeth) {
        float dz = tooth->GetTransform().LocalPosition().z - first;
        if (dz > 1e-3f) step = std::min(step, dz);
    }
    const float length = last - first + (step < 1e30f ? step : 1.0f);
    for (int copy = 1; copy < times; ++copy)
        for (Platform::GameObject* tooth : teeth)
            if (Platform::GameObject* made = Platform::Scenes::Instantiate(*tooth, jaw)) {
                Platform::Vector3 p = made->GetTransform().LocalPosition();
                p.z += length * static_cast<float>(copy);
                made->GetTransform().SetLocalPosition(p);
            }
}

// Level 1 loaded again, made `times` as long, and the copies' first frame
// run (their Start hooks, the volumes gathered anew): what loading such a
// level takes, before its frames of play.
void Relengthen(Engine::World& world, int times, bool load) {
    if (load) StartLevel(world);
    Lengthen(times);
    Engine::InputEvents in;
    in.pointerHeld = true;
    in.pointer = {270, 200};
    world.SetInput(in);
    world.RunFrame();
}

// Frames of play of level 1 made `times` as long (1: as it is), the pointer
// held and sweeping slowly across the lanes; the level is loaded again, with
// the timing paused, before the tube could reach the finish.
void MeasureFrames(benchmark::State& state, int times) {
    LevelInPlay level;
    Engine::World& world = level.world;
    Relengthen(world, times, false);
    std::vector<Project::Scripts::Teeth::TeethCheck*> teeth;
    Platform::Scenes::FindAll(teeth);
    int frame = 0;
    long allocations = 0;
    long frames = 0;
    Engine::InputEvents in;
    in.pointerHeld = true;
    for (auto _ : state) {
        if (frame == kFramesPerRun) {
            state.PauseTiming();
            Relengthen(world, times, true);
            frame = 0;
            state.ResumeTiming();
        }
        float phase = static_cast<float>(frame % 120) / 120.0f;
        in.pointer = {270 + (phase < 0.5f ? phase : 1 - phase) * 240 - 60, 200};
        world.SetInput(in);
        long before = g_allocations.load(std::memory_order_relaxed);
        world.RunFrame();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++frames;
        ++frame;
    }
    state.counters["teeth"] = static_cast<double>(teeth.size());
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

void BM_LevelFrameInPlay(benchmark::State& state) { MeasureFrames(state, 1); }
BENCHMARK(BM_LevelFrameInPlay)->Unit(benchmark::kMicrosecond);

// The same frame in the level as it is, 10 times and 100 times as long.
// Each level timed over the same frames, twenty runs of it: left to the
// library's minimum time, the 100x level's frame (a few microseconds) would
// be timed over hundreds of runs, each with its paused load of 11,400 teeth,
// and a repetition would take minutes of loading for half a second of frames.
void BM_LevelFrameScaled(benchmark::State& state) { MeasureFrames(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_LevelFrameScaled)
    ->ArgName("times")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(20 * kFramesPerRun)
    ->Unit(benchmark::kMicrosecond);

// A step of level 1 in play through the session every host runs, with the
// run recorded as it goes (the input of each step, a check of the state
// every 60 steps): the recorder's cost is this less BM_LevelFrameInPlay.
// The counters: allocations a step, and the bytes a minute of this steady
// sweep makes as a recording.
void BM_LevelStepRecorded(benchmark::State& state) {
    Headless::NullHost host;
    Engine::Session session(host);
    Engine::StartOptions start = TestSupport::GameStart(1);
    std::string error;
    if (!session.Start(start, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    long step = 0;
    // A finger pressed, then swept at an even pace across the lanes and back
    // every four seconds.
    session.SetStepInput([&step](Engine::InputEvents& in) {
        ++step;
        in.pointerWentDown = step == 2;
        in.pointerHeld = step >= 2;
        float t = static_cast<float>(step % 240) / 240.0f;
        in.pointer = {150 + 240 * (t < 0.5f ? 2 * t : 2 - 2 * t), 200};
    });
    auto restart = [&] {
        step = 0;
        session.GetWorld().RequestLoad(kLevel);
        session.Advance(2);
    };
    restart();
    long allocations = 0, steps = 0;
    for (auto _ : state) {
        if (step >= kFramesPerRun) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        long before = g_allocations.load(std::memory_order_relaxed);
        session.Advance(1);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0;
    // A minute of the same sweep, as a recording.
    restart();
    session.Advance(3600 - 2);
    state.counters["bytes_per_minute"] = static_cast<double>(session.RunSoFar().size());
    session.Shutdown();
}
BENCHMARK(BM_LevelStepRecorded)->Unit(benchmark::kMicrosecond);

// The render list of level 1 a second into play: the engine's side of a
// rendered frame, without the GL driver.
void BM_RenderListLevelInPlay(benchmark::State& state) {
    LevelInPlay level;
    Engine::World& world = level.world;
    for (int i = 0; i < 60; ++i) world.RunFrame();
    Engine::RenderList list;
    list.Build(world);
    long allocations = 0, builds = 0;
    for (auto _ : state) {
        long before = g_allocations.load(std::memory_order_relaxed);
        list.Build(world);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++builds;
        benchmark::DoNotOptimize(list.Meshes().data());
    }
    state.counters["meshes"] = static_cast<double>(list.Meshes().size());
    state.counters["particles"] = static_cast<double>(list.Particles().size());
    state.counters["ui"] = static_cast<double>(list.Ui().size());
    state.counters["allocs_per_build"] = builds ? static_cast<double>(allocations) / static_cast<double>(builds) : 0;
}
BENCHMARK(BM_RenderListLevelInPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
