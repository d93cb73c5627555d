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
#include "backends/headless/runner.h"
#include "engine/content_loader.h"
#include "engine/preferences.h"
#include "platform/random.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Level {
    Headless::Runner runner;
    std::unique_ptr<Engine::JsonContent> content;
    GlRender::Renderer renderer;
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
    RegisterAllKinds();
    Engine::Preferences::Open("");
    Platform::Random::Seed(1);
    level = std::make_unique<Level>();
    std::string why;
    if (!level->renderer.Init(GlRender::kDefaultFontPath, why)) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    level->runner.SetScreenSize(kWidth, kHeight);
    level->content = std::make_unique<Engine::JsonContent>(TP_CONTENT_DIR, level->runner.GetWorld());
    level->runner.GetWorld().SetContent(level->content.get());
    level->runner.GetWorld().RequestLoad(1);
    Engine::InputEvents in;
    level->runner.GetWorld().SetInput(in);
    level->runner.GetWorld().RunFrame();
    in.pointerWentDown = in.pointerHeld = true;
    in.pointer = {270, 200};
    level->runner.GetWorld().SetInput(in);
    for (int i = 0; i < 60; ++i) level->runner.GetWorld().RunFrame();
    return level.get();
}

void BM_RenderLevelFrameSubmit(benchmark::State& state) {
    Level* level = Prepare(state);
    if (!level) return;
    for (auto _ : state) level->renderer.Render(level->runner.GetWorld(), kWidth, kHeight);
    GlRender::gl.Finish();
    state.counters["meshes"] = level->renderer.Stats().meshes;
    state.counters["draw_calls"] = level->renderer.Stats().drawCalls;
    state.counters["culled"] = level->renderer.Stats().culled;
    state.counters["particles"] = level->renderer.Stats().particles;
    state.counters["ui_quads"] = level->renderer.Stats().uiQuads;
    state.counters["msaa"] = level->renderer.Samples();
}
BENCHMARK(BM_RenderLevelFrameSubmit)->Unit(benchmark::kMicrosecond);

void BM_RenderLevelFrameFinished(benchmark::State& state) {
    Level* level = Prepare(state);
    if (!level) return;
    for (auto _ : state) {
        level->renderer.Render(level->runner.GetWorld(), kWidth, kHeight);
        GlRender::gl.Finish();
    }
}
BENCHMARK(BM_RenderLevelFrameFinished)->Unit(benchmark::kMillisecond);

}  // namespace
