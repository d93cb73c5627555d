// Making the content's sounds, as start-up does once before the first frame:
// each effect alone and the music loop, and every sound of the folder.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/audio.h"
#include "engine/content_loader.h"
#include "engine/registration.h"
#include "engine/sound.h"
#include "engine/world.h"

namespace {

// world comes first because content's constructor takes it; members are destroyed in reverse
// order, so content goes before world.
struct Content {
    Engine::World world;
    Engine::JsonContent content{TP_CONTENT_DIR, world};
    Content() {
        Engine::RegisterEngineKinds();
        world.SetContent(&content);
    }
    // The destructor body runs before the members are destroyed, so the world is detached from
    // content while both still exist.
    ~Content() {
        Engine::ResetAudio();
        world.SetContent(nullptr);
    }
};

void BM_SynthesizeSound(benchmark::State& state, const char* name) {
    Content c;
    // Loaded before the timed loop, so only the synthesis is measured; an asset of another class
    // gives null here and ends the run with an error.
    auto* sound = dynamic_cast<Engine::Sound*>(c.content.LoadAsset(std::string("sounds/") + name + ".json"));
    if (!sound) {
        state.SkipWithError("no such sound");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        std::vector<float> s = Engine::Synthesize(*sound);
        samples = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["seconds"] = static_cast<double>(samples) / Engine::kSoundSampleRate;
}
BENCHMARK_CAPTURE(BM_SynthesizeSound, clean, "clean")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SynthesizeSound, win, "win")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SynthesizeSound, music, "music")->Unit(benchmark::kMillisecond);

void BM_MakeEverySound(benchmark::State& state) {
    Content c;
    std::vector<std::string> names = Engine::SoundNames();
    for (auto _ : state) {
        for (const std::string& name : names) {
            // A new clip and message for every name, so no sample buffer is carried over from the
            // sound before.
            Engine::SoundClip clip;
            std::string why;
            Engine::RenderSound(name, clip, why);
            benchmark::DoNotOptimize(clip.samples.data());
        }
    }
    // Dividing the time of one iteration by this count gives the mean per sound.
    state.counters["sounds"] = static_cast<double>(names.size());
}
BENCHMARK(BM_MakeEverySound)->Unit(benchmark::kMillisecond);

}  // namespace
