// Money and time texts written into a caller's buffer against the
// string-returning forms, and a frame of a scene carrying the overlay.
#include <benchmark/benchmark.h>

#include "engine/world.h"
#include "services/BrimloPublishingConfig.h"
#include "services/FPSDisplay.h"
#include "services/StringUtils.h"
#include "services/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::Utils::StringUtils;

// The int overload writes into the caller's stack array, which is reused in each iteration;
// DoNotOptimize keeps the otherwise unused result from being dropped.
void BM_ToKMBIntoBuffer(benchmark::State& state) {
    char buffer[StringUtils::BufferSize];
    int v = 123456789;
    for (auto _ : state) benchmark::DoNotOptimize(StringUtils::ToKMB(v, buffer));
}
BENCHMARK(BM_ToKMBIntoBuffer);

void BM_ToKMBString(benchmark::State& state) {
    int v = 123456789;
    for (auto _ : state) benchmark::DoNotOptimize(StringUtils::ToKMB(v));
}
BENCHMARK(BM_ToKMBString);

void BM_ToKMBFloatScaledIntoBuffer(benchmark::State& state) {
    char buffer[StringUtils::BufferSize];
    // Above the 64-bit integer range (about 9.2e18), so this text cannot be made by converting the
    // value to an integer first.
    float v = 2.5e20f;
    for (auto _ : state) benchmark::DoNotOptimize(StringUtils::ToKMB(v, buffer));
}
BENCHMARK(BM_ToKMBFloatScaledIntoBuffer);

void BM_ClockWithSecondsIntoBuffer(benchmark::State& state) {
    char buffer[StringUtils::BufferSize];
    // 3725 s is 1 h 2 min 5 s, so hours, minutes and seconds are all non-zero.
    float s = 3725.0f;
    for (auto _ : state) benchmark::DoNotOptimize(StringUtils::ToDateFromSecondsOneLineWithSeconds(s, buffer));
}
BENCHMARK(BM_ClockWithSecondsIntoBuffer);

struct OverlayContent : TestSupport::CodeContent {
    Template::Scripts::Configs::BrimloPublishingConfig config;
    Platform::Asset* LoadAsset(std::string_view) override { return &config; }
};

void BM_FrameWithOverlay(benchmark::State& state) {
    Template::RegisterServicesKinds();
    Engine::World world;
    OverlayContent content;
    content.config.ShowFPS = true;
    world.SetContent(&content);
    content.Add("Overlay", [](Engine::World&) {
        TestSupport::Attach<Template::Scripts::Utils::FPSDisplay>(TestSupport::Object("Overlay"));
    });
    world.RequestLoad(0);
    // One frame runs outside the timed loop, so work done only in the first frame after the load
    // request is not measured.
    world.RunFrame();
    for (auto _ : state) world.RunFrame();
    // content is declared after world and is therefore destroyed first; shutting down here ends
    // the scene while its content still exists.
    world.Shutdown();
}
BENCHMARK(BM_FrameWithOverlay);

}  // namespace
