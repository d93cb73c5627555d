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
#include "backends/headless/headless.h"

// The process's processor time in ms: on a busy machine wall time says more
// about the other work than about this code.
// clang-format off
EM_JS(double, tp_cpu_ms, (), { return process.cpuUsage().user / 1000; });
// clang-format on

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_bench CONTENT_DIR INPUT_FILE\n");
        return 2;
    }
    double start = emscripten_get_now();
    Headless::NullHost host;
    Engine::Session session(host);
    Engine::StartOptions options;
    options.contentDir = argv[1];
    options.registerKinds = RegisterAllKinds;
    options.seed = 1;
    std::string error;
    if (!session.Start(options, error)) {
        std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
        return 1;
    }
    Headless::ScriptPlayer player(Headless::InputScript::Load(argv[2]), session);
    player.Play(session);
    session.Play(1);
    session.Advance(1);
    double loaded = emscripten_get_now();
    double cpuStart = tp_cpu_ms();
    constexpr int kFrames = 900;
    session.Advance(kFrames);
    double done = emscripten_get_now();
    double cpu = tp_cpu_ms() - cpuStart;
    std::printf(
        "content and Level 1 loaded in %.1f ms; %d frames of play: %.1f us a frame (%.1f us of processor time)\n",
        loaded - start, kFrames, (done - loaded) * 1000.0 / kFrames, cpu * 1000.0 / kFrames);
    return 0;
}
