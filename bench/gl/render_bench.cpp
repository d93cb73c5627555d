// One rendered frame of the real first level in play, offscreen on the
// machine's OpenGL ES driver (Mesa's llvmpipe here, so the figure is the
// software rasteriser's): the scene walk and draw submission, and the same
// with the frame finished by the driver.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/registration.h"
#include "backends/render/font.h"
#include "backends/render/gl_functions.h"
#include "backends/desktop/offscreen.h"
#include "backends/render/renderer.h"
#include "backends/headless/null_host.h"
#include "tests/support/GameStart.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Level {
    Headless::NullHost host;
    Engine::Session session{host};
    GlRender::Renderer renderer;
    Engine::World& World() { return session.GetWorld(); }
};

// A context, the renderer and level 1 a second into play; nothing when the
// machine has no offscreen context.
Level* Prepare(benchmark::State& state) {
    static std::string error;
    static std::unique_ptr<GlBackend::OffscreenContext> context = GlBackend::OffscreenContext::Create(error);
    if (!context) {
        state.SkipWithError(("no offscreen OpenGL ES context: " + error).c_str());
        return nullptr;
    }
    static std::unique_ptr<Level> level;
    if (level) return level.get();
    level = std::make_unique<Level>();
    std::string why;
    if (!level->renderer.Init(GlRender::kDefaultFontPath, why)) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    level->session.SetSurface(kWidth, kHeight);
    Engine::StartOptions options = TestSupport::GameStart(1);
    if (!level->session.Start(options, why)) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    Engine::World& world = level->World();
    world.RequestLoad(1);
    Engine::InputEvents in;
    world.SetInput(in);
    world.RunFrame();
    in.pointerWentDown = in.pointerHeld = true;
    in.pointer = {270, 200};
    world.SetInput(in);
    for (int i = 0; i < 60; ++i) world.RunFrame();
    return level.get();
}

void BM_RenderLevelFrameSubmit(benchmark::State& state) {
    Level* level = Prepare(state);
    if (!level) return;
    for (auto _ : state) level->renderer.Render(level->World(), kWidth, kHeight);
    GlRender::gl.Finish();
    state.counters["meshes"] = level->renderer.Stats().meshes;
    state.counters["draw_calls"] = level->renderer.Stats().drawCalls;
    state.counters["flat_draw_calls"] = level->renderer.Stats().flatDrawCalls;
    state.counters["culled"] = level->renderer.Stats().culled;
    state.counters["coarse"] = level->renderer.Stats().coarse;
    state.counters["particles"] = level->renderer.Stats().particles;
    state.counters["ui_quads"] = level->renderer.Stats().uiQuads;
    state.counters["msaa"] = level->renderer.Samples();
}
BENCHMARK(BM_RenderLevelFrameSubmit)->Unit(benchmark::kMicrosecond);

void BM_RenderLevelFrameFinished(benchmark::State& state) {
    Level* level = Prepare(state);
    if (!level) return;
    for (auto _ : state) {
        level->renderer.Render(level->World(), kWidth, kHeight);
        GlRender::gl.Finish();
    }
}
BENCHMARK(BM_RenderLevelFrameFinished)->Unit(benchmark::kMillisecond);

}  // namespace
