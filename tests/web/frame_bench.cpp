// How fast the game's own work runs as compiled for the browser, to weigh
// the build's optimisation settings (size against speed): loading the
// content and Level 1, then frames of play steered by the scripted win of
// the runner's tests. Not a test: prints its figures.
//   node --no-liftoff frame_bench.js CONTENT_DIR INPUT_FILE
// (--no-liftoff: the optimised code from the start, not tiered up
// on a background thread during the frames).
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/registration.h"
#include "backends/headless/input_script.h"
#include "backends/headless/runner.h"
#include "engine/content_loader.h"
#include "engine/preferences.h"
#include "platform/random.h"

// The process's processor time in ms: on a busy machine wall time says more
// about the other work than about this code.
EM_JS(double, tp_cpu_ms, (), { return process.cpuUsage().user / 1000; });

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_bench CONTENT_DIR INPUT_FILE\n");
        return 2;
    }
    RegisterAllKinds();
    Engine::Preferences::Open("");
    Platform::Random::Seed(1);
    double start = emscripten_get_now();
    Headless::Runner runner;
    Engine::World& world = runner.GetWorld();
    Engine::JsonContent content(argv[1], world);
    world.SetContent(&content);
    runner.SetScreenSize(540, 960);
    runner.SetScript(Headless::InputScript::Load(argv[2]));
    world.RequestLoad(1);
    runner.Step();
    double loaded = emscripten_get_now();
    double cpuStart = tp_cpu_ms();
    constexpr int kFrames = 900;
    for (int i = 0; i < kFrames; ++i) runner.Step();
    double done = emscripten_get_now();
    double cpu = tp_cpu_ms() - cpuStart;
    std::printf("content and Level 1 loaded in %.1f ms; %d frames of play: %.1f us a frame (%.1f us of processor time)\n",
                loaded - start, kFrames, (done - loaded) * 1000.0 / kFrames, cpu * 1000.0 / kFrames);
    return 0;
}
