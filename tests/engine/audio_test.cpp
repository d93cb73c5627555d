// The audio service (engine/audio.h) over a small content folder of its own,
// with an output that records what a backend is asked to do, and the sound
// synthesis (engine/sound.h) measured on the samples it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/content_loader.h"
#include "engine/log.h"
#include "engine/registration.h"
#include "engine/sound.h"
#include "engine/state.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "tests/support/CountingNew.h"
#include "tests/support/TempContent.h"

namespace {

struct Recorder final : Engine::AudioOutput {
    std::vector<std::string> calls;
    std::vector<std::size_t> loadedSamples;
    std::vector<std::vector<std::int16_t>> clips;
    void Load(int id, const Engine::SoundClip& clip) override {
        calls.push_back("load " + clip.name);
        loadedSamples.push_back(clip.samples.size());
        clips.push_back(clip.samples);
    }
    void Play(int id, float, float) override { calls.push_back("play " + std::to_string(id)); }
    void PlayMusic(int id, float) override { calls.push_back("music " + std::to_string(id)); }
    void SetMusicGain(float) override { calls.push_back("music gain"); }
    void StopMusic() override { calls.push_back("stop music"); }
    void StopAll() override { calls.push_back("stop all"); }
    void SetMasterGain(float gain) override { calls.push_back("gain " + std::to_string(static_cast<int>(gain))); }
    void Suspend(bool away) override { calls.push_back(away ? "suspend" : "resume"); }
};

// A 0.1 s blip that allows two at once, and a loop.
const TestSupport::Files kContent = {
    {"build.json", R"({"scenes": []})"},
    {"sounds/blip.json", R"({"type": "Sound", "duration": 0.05, "release": 0.05, "attack": 0, "maxVoices": 2})"},
    {"sounds/loop.json", R"({"type": "Sound", "notes": "C4 E4", "step": 0.25, "loop": true})"},
    {"sounds/parts/layer.json", R"({"type": "Sound"})"},
    {"sounds/bad.json", R"({"type": "Sound", "notes": "C4 H9", "volume": 2})"},
    {"sounds/other.json", R"({"type": "Material"})"},
};

class AudioService : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        _previousLog = Engine::SetLogSink([this](Platform::LogLevel level, std::string_view text) {
            if (level == Platform::LogLevel::Error) errors.emplace_back(text);
        });
        Engine::SetTraceSink([this](std::string_view line) { trace.emplace_back(line); });
        _content = std::make_unique<Engine::JsonContent>(_files.Dir(), _world);
        _world.SetContent(_content.get());
        Engine::State::Current().Reset();
        errors.clear();  // the folder's empty build list
    }
    void TearDown() override {
        Engine::State::Current().Reset();
        _world.SetContent(nullptr);
        Engine::SetTraceSink({});
        Engine::SetLogSink(std::move(_previousLog));
    }
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(std::lround(s * 100)); ++i) _world.RunFrame(0.01f);
    }

    std::vector<std::string> errors;
    std::vector<std::string> trace;
    TestSupport::TempContent _files{kContent};
    Engine::World _world;
    std::unique_ptr<Engine::JsonContent> _content;
    Engine::LogSink _previousLog;
};

TEST_F(AudioService, VoiceLimitDropsPlaysUntilAVoiceHasEnded) {
    EXPECT_TRUE(Platform::Audio::Play("blip"));
    EXPECT_TRUE(Platform::Audio::Play("blip", 0.5f, 2));  // twice as fast: ends after 0.05 s
    EXPECT_FALSE(Platform::Audio::Play("blip"));
    Seconds(0.06);
    EXPECT_TRUE(Platform::Audio::Play("blip"));
    EXPECT_FALSE(Platform::Audio::Play("blip"));
    Seconds(0.1);
    EXPECT_TRUE(Platform::Audio::Play("blip"));
    EXPECT_EQ(Engine::AudioLog::Plays("blip"), 4);
    EXPECT_EQ(Engine::AudioLog::Dropped("blip"), 2);
    // Only the plays are traced, frame first.
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[1], R"({"frame":0,"event":"sound","name":"blip","volume":0.5,"pitch":2.0})");
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(AudioService, MuteDropsEffectsAndKeepsTheMusicInPlace) {
    Recorder out;
    Engine::LoadSounds();
    Engine::SetAudioOutput(&out);
    Platform::Audio::PlayMusic("loop");
    Platform::Audio::PlayMusic("loop");  // already playing: not started again
    Platform::Audio::SetMuted(true);
    EXPECT_FALSE(Platform::Audio::Play("blip"));
    Platform::Audio::SetMuted(false);
    Engine::SetAudioAway(true);
    EXPECT_FALSE(Platform::Audio::Play("blip"));
    Engine::SetAudioAway(false);
    EXPECT_TRUE(Platform::Audio::Play("blip"));
    EXPECT_EQ(Engine::AudioLog::Music(), "loop");
    Platform::Audio::StopMusic();
    EXPECT_EQ(Engine::AudioLog::Music(), "");

    // Every sound of sounds/ was made and handed over when the output came,
    // the layers' folder and the file that is no sound left out.
    std::vector<std::string> loads(out.calls.begin(), out.calls.begin() + 3);
    EXPECT_EQ(loads, (std::vector<std::string>{"load bad", "load blip", "load loop"}));
    std::vector<std::string> rest(out.calls.begin() + 4, out.calls.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"music 2", "gain 0", "gain 1", "suspend", "gain 0", "resume", "gain 1",
                                              "play 1", "stop music"}));
    // The loop is exactly its two steps long.
    EXPECT_EQ(out.loadedSamples[2], static_cast<std::size_t>(0.5 * Engine::kSoundSampleRate));
}

// A page starts before its sounds are made: they follow in slices, the
// shortest first, a sound played sooner is made for that play, and the music
// starts once it is made.
TEST_F(AudioService, InSlicesSoundsComeShortestFirstOrWhenPlayed) {
    Recorder out;
    Engine::LoadSounds();
    Engine::SetAudioOutput(&out, Engine::SoundMaking::InSlices);
    Platform::Audio::PlayMusic("loop");
    Platform::Audio::PlayMusic("loop", 0.5f);
    EXPECT_EQ(out.calls, (std::vector<std::string>{"gain 1"}));
    EXPECT_TRUE(Platform::Audio::Play("bad"));
    int slices = 0;
    while (Engine::MakeSounds(1000) && slices < 100000) ++slices;
    EXPECT_EQ(out.calls,
              (std::vector<std::string>{"gain 1", "load bad", "play 0", "load blip", "load loop", "music 2"}));
    // The loop alone is half a second of samples, made and converted over
    // many slices; the trace does not change with the way they are made.
    EXPECT_GT(slices, static_cast<int>(0.5 * Engine::kSoundSampleRate / 1000));
    EXPECT_FALSE(Engine::MakeSounds(1000));
    ASSERT_EQ(out.clips.size(), 3u);
    const char* names[] = {"bad", "blip", "loop"};
    for (std::size_t i = 0; i < 3; ++i) {
        Engine::SoundClip clip;
        std::string why;
        ASSERT_TRUE(Engine::RenderSound(names[i], clip, why)) << why;
        EXPECT_EQ(out.clips[i], clip.samples) << names[i];
    }
    EXPECT_TRUE(Platform::Audio::Play("blip"));
    EXPECT_EQ(out.calls.back(), "play 1");
}

// Halfway through a sound, a play of it finishes it at once.
TEST_F(AudioService, InSlicesASoundPlayedWhileInTheMakingIsFinishedForIt) {
    Recorder out;
    Engine::LoadSounds();
    Engine::SetAudioOutput(&out, Engine::SoundMaking::InSlices);
    EXPECT_TRUE(Engine::MakeSounds(200));  // the start of blip, the shortest
    EXPECT_EQ(out.calls, (std::vector<std::string>{"gain 1"}));
    EXPECT_TRUE(Platform::Audio::Play("blip"));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"gain 1", "load blip", "play 1"}));
    Engine::SoundClip clip;
    std::string why;
    ASSERT_TRUE(Engine::RenderSound("blip", clip, why)) << why;
    ASSERT_EQ(out.clips.size(), 1u);
    EXPECT_EQ(out.clips[0], clip.samples);
    while (Engine::MakeSounds(5000)) {}
    EXPECT_EQ(out.calls.size(), 5u);  // bad and loop as well, blip not again
}

// What the game asks for every frame of play costs no allocation once the
// sounds are loaded (the trace off, as it is outside tests and --trace).
TEST_F(AudioService, RequestsAllocateNothingOnceLoaded) {
    Engine::SetTraceSink({});
    Engine::LoadSounds();
    Platform::Audio::PlayMusic("loop");
    long allocations = -1;
    {
        TestSupport::CountAllocations count;
        for (int i = 0; i < 5; ++i) Platform::Audio::Play("blip", 1, 1.0f + 0.01f * static_cast<float>(i));
        Platform::Audio::PlayMusic("loop", 0.5f);
        Platform::Audio::SetMuted(true);
        Platform::Audio::Play("blip");
        Platform::Audio::SetMuted(false);
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(Engine::AudioLog::Plays("blip"), 2);
}

TEST_F(AudioService, BadOrMissingSoundsAreContentErrorsReportedOnce) {
    Engine::LoadSounds();
    EXPECT_FALSE(Platform::Audio::Play("nothing"));
    EXPECT_FALSE(Platform::Audio::Play("nothing"));
    EXPECT_FALSE(Platform::Audio::Play("other"));
    EXPECT_FALSE(Platform::Audio::Play("other"));
    std::string dir = _files.Dir();
    std::vector<std::string> expected = {
        dir + "/sounds/bad.json: /volume: 2 is out of range (0 to 1)",
        dir +
            "/sounds/bad.json: /notes: note 2 \"H9\": a note is a letter A to G, an optional # or b and an octave 0 to "
            "8",
        dir + "/sounds/other.json: not a Sound asset",
    };
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 2),
              std::vector<std::string>(expected.begin(), expected.begin() + 2));
    EXPECT_EQ(errors[2], expected[2]);
    EXPECT_NE(errors[3].find("sounds/nothing.json"), std::string::npos) << errors[3];
    // A bad sound still plays, as far as its values allow.
    EXPECT_TRUE(Platform::Audio::Play("bad"));
}

// Zero crossings per second of a steady tone: twice its frequency.
double CrossingsPerSecond(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings * static_cast<double>(Engine::kSoundSampleRate) / static_cast<double>(to - from);
}

TEST(SoundSynthesis, WaveformsNotesAndSweepsSoundAtTheirPitch) {
    Engine::RegisterEngineKinds();
    struct Case {
        Engine::Waveform waveform;
        std::string notes;
        float frequency, sweep;
        double expectedHz;  // over the middle of the first note
    };
    const Case cases[] = {
        {Engine::Waveform::Sine, "", 440, 0, 440},
        {Engine::Waveform::Square, "", 220, 0, 220},
        {Engine::Waveform::Saw, "", 330, 0, 330},
        {Engine::Waveform::Triangle, "A5:4", 0, 0, 880},
        {Engine::Waveform::Sine, "C4:4", 0, 0, 261.63},
        {Engine::Waveform::Sine, "F#3:4", 0, 0, 185.0},
        // An octave up over the note: at its middle, half an octave.
        {Engine::Waveform::Sine, "", 400, 12, 400 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        Engine::Sound sound;
        sound.waveform = c.waveform;
        sound.notes = c.notes;
        if (c.frequency > 0) sound.frequency = c.frequency;
        sound.sweep = c.sweep;
        sound.duration = 0.5f;
        sound.release = 0;
        sound.step = 0.125f;
        sound.sustain = 1;
        std::vector<float> s = Engine::Synthesize(sound);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(0.5 * Engine::kSoundSampleRate)) << c.notes;
        // 0.2 s around the middle of the half second.
        std::size_t mid = s.size() / 2, span = Engine::kSoundSampleRate / 5;
        EXPECT_NEAR(CrossingsPerSecond(s, mid - span / 2, mid + span / 2) / 2, c.expectedHz, c.expectedHz * 0.03)
            << "waveform " << static_cast<int>(c.waveform) << " notes \"" << c.notes << "\"";
        float peak = 0;
        for (float x : s) peak = std::max(peak, std::fabs(x));
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.5f);
    }
}

// Made in slices of any size, a sound has exactly the samples made at once:
// every stage (notes, echo, mixing the layers in, wrapping a loop's tail,
// limiting) picks up where the last slice stopped.
TEST(SoundSynthesis, MadeInSlicesItIsTheSameAsMadeAtOnce) {
    Engine::RegisterEngineKinds();
    Engine::Sound inner;
    inner.waveform = Engine::Waveform::Saw;
    inner.notes = "C5 - E5:2";
    inner.step = 0.05f;
    inner.delay = 0.02f;
    inner.echo = 0.03f;
    inner.echoFeedback = 0.5f;
    Engine::Sound layer;
    layer.waveform = Engine::Waveform::Square;
    layer.notes = "A4 C5 E5 A5";
    layer.step = 0.04f;
    layer.sweep = -3;
    layer.lowpass = 3000;
    layer.lowpassEnd = 800;
    layer.noise = 0.2f;
    layer.delay = 0.1f;
    layer.layers.emplace_back(&inner);
    Engine::Sound loop;
    loop.frequency = 0;
    loop.loop = true;
    loop.length = 0.2f;  // the layer rings past it: its tail wraps to the start
    loop.volume = 0.9f;
    loop.layers.emplace_back(&layer);
    Engine::Sound tone;
    tone.waveform = Engine::Waveform::Triangle;
    tone.vibrato = 0.5f;
    tone.echo = 0.05f;
    tone.layers.emplace_back(&inner);

    for (const Engine::Sound* sound : {&loop, &tone, &inner}) {
        std::vector<float> whole = Engine::Synthesize(*sound);
        ASSERT_GT(*std::max_element(whole.begin(), whole.end()), 0.1f);
        for (std::size_t slice : {std::size_t{1}, std::size_t{37}, std::size_t{4096}}) {
            Engine::SoundMaker maker(*sound);
            std::size_t calls = 0, spent = 0;
            do {
                spent = maker.Make(slice);
                ASSERT_LE(spent, slice);
            } while (!maker.Done() && ++calls < 10'000'000);
            EXPECT_EQ(maker.Samples(), whole) << "slices of " << slice;
        }
    }
}

TEST(SoundSynthesis, LoopsWrapTheirTailAndLayersStartAtTheirDelay) {
    Engine::RegisterEngineKinds();
    Engine::Sound layer;
    layer.duration = 0.1f;
    layer.release = 0;
    layer.delay = 0.3f;
    Engine::Sound loop;
    loop.frequency = 0;  // its layers alone
    loop.loop = true;
    loop.length = 0.35f;
    loop.layers.emplace_back(&layer);
    std::vector<float> s = Engine::Synthesize(loop);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(std::ceil(0.35 * Engine::kSoundSampleRate)));
    auto peak = [&](double from, double to) {
        float p = 0;
        for (auto i = static_cast<std::size_t>(from * Engine::kSoundSampleRate);
             i < static_cast<std::size_t>(to * Engine::kSoundSampleRate) && i < s.size(); ++i)
            p = std::max(p, std::fabs(s[i]));
        return p;
    };
    EXPECT_EQ(peak(0.1, 0.29), 0.0f);   // nothing between the wrapped tail and the layer's start
    EXPECT_GT(peak(0.31, 0.35), 0.5f);  // the layer, 0.3 s in
    EXPECT_GT(peak(0.0, 0.04), 0.5f);   // its last 0.05 s, wrapped to the start
}

}  // namespace

// What counting the work promises: the units the maker spends, counted
// before anything is made.
TEST(SoundWork, IsCountedAsTheMakerSpendsIt) {
    Engine::RegisterEngineKinds();
    Engine::Sound inner;
    inner.notes = "C5 - E5:2";
    inner.step = 0.05f;
    inner.delay = 0.02f;
    inner.echo = 0.03f;
    Engine::Sound tone;
    tone.waveform = Engine::Waveform::Square;
    tone.echo = 0.05f;
    tone.layers = {Platform::Ref<Engine::Sound>(&inner), Platform::Ref<Engine::Sound>(&inner)};
    Engine::Sound loop;
    loop.frequency = 0;
    loop.loop = true;
    loop.length = 0.2f;
    loop.layers.emplace_back(&tone);
    for (const Engine::Sound* sound : {&inner, &tone, &loop}) {
        Engine::SoundMaker maker(*sound);
        std::size_t spent = 0;
        while (!maker.Done()) spent += maker.Make(1000);
        std::size_t counted = Engine::SoundWork(*sound);
        EXPECT_GE(counted, spent);
        EXPECT_LE(counted, spent + sound->notes.size() + 3 * sound->layers.size() + 16);
    }
}

// Sounds whose making would take minutes to hours, from a few bytes each:
// one problem, said before any sample is made, and no samples.
TEST(SoundWork, PastTheBoundsASoundIsOneProblemAndSilence) {
    Engine::RegisterEngineKinds();
    // Each of ten sounds lists the next ten times: 10^8 leaves, and a value
    // out of range in each (one line per path would be 10^8 lines).
    std::vector<Engine::Sound> fan(10);
    fan.back().volume = 2;
    for (std::size_t i = 0; i + 1 < fan.size(); ++i)
        fan[i].layers.assign(10, Platform::Ref<Engine::Sound>(&fan[i + 1]));
    // Six wide: 6^8 leaves.
    std::vector<Engine::Sound> six(10);
    for (std::size_t i = 0; i + 1 < six.size(); ++i) six[i].layers.assign(6, Platform::Ref<Engine::Sound>(&six[i + 1]));
    // A thousand notes of 10 ms, each ringing 10 s: 1000 x 441,000 samples.
    Engine::Sound notes;
    notes.step = 0.01f;
    notes.release = 10;
    for (int i = 0; i < 1000; ++i) notes.notes += "C4 ";
    struct Case {
        const char* name;
        const Engine::Sound* sound;
        const char* problem;
    };
    const Case cases[] = {
        {"ten wide", &fan[0], "its layers expand to more than 256 sounds"},
        {"six wide", &six[0], "its layers expand to more than 256 sounds"},
        {"long notes", &notes, "making it takes more than 50 million samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems = Engine::CheckSound(*c.sound);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
        EXPECT_EQ(Engine::SoundWork(*c.sound), SIZE_MAX);
        EXPECT_EQ(Engine::SoundSeconds(*c.sound), 0.0);
        EXPECT_TRUE(Engine::Synthesize(*c.sound).empty());
        Engine::SoundMaker maker(*c.sound);
        EXPECT_EQ(maker.Make(1000), 0u);
        EXPECT_TRUE(maker.Done());
    }
    // Within the bounds a layer listed many times is checked once.
    std::vector<Engine::Sound> small(3);
    small.back().volume = 2;
    for (std::size_t i = 0; i + 1 < small.size(); ++i)
        small[i].layers.assign(4, Platform::Ref<Engine::Sound>(&small[i + 1]));
    std::vector<std::string> problems = Engine::CheckSound(small[0]);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("/layers/0 (): /layers/0 (): /volume: 2 is out of range"), std::string::npos)
        << problems[0];
    EXPECT_FALSE(Engine::Synthesize(small[0]).empty());
}
