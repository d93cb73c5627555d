// The runner's bot playing level after level headless, with nothing drawn:
// frames a second of the whole game (bot, hooks, contacts, routines, tweens,
// scene loads between levels), the figure that bounds how fast the
// integration tests and a --autoplay run can go.
#include <benchmark/benchmark.h>

#include <string>

#include "app/autoplay.h"
#include "app/registration.h"
#include "engine/host.h"
#include "tests/support/GameStart.h"

namespace {

void BM_AutoplayFrames(benchmark::State& state) {
    Engine::Host host;
    Engine::Session session(host);
    session.SetSurface(540, 960);
    Engine::StartOptions start = TestSupport::GameStart(1);
    std::string error;
    if (!session.Start(start, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    long levels = 0;
    Autoplay bot(1 << 30, [&levels](const Autoplay::LevelResult&) { ++levels; });
    session.SetStepInput([&bot](Engine::InputEvents& input) { bot.BeforeFrame(input); });
    session.SetTapToContinue(false);
    session.GetWorld().RequestLoad(0);
    for (auto _ : state) session.Advance(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["levels"] = static_cast<double>(levels);
    session.Shutdown();
}
BENCHMARK(BM_AutoplayFrames)->Unit(benchmark::kMicrosecond)->MinTime(3);

}  // namespace
