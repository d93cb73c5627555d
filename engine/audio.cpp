#include "engine/audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/sound.h"
#include "engine/state.h"
#include "engine/world.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/trace.h"

namespace Engine {
namespace {

constexpr std::size_t kMostVoices = 16;
// Pitches beyond these sound broken rather than varied.
constexpr float kLowestPitch = 0.25f, kHighestPitch = 4.0f;

struct Entry {
    std::string name;
    double seconds = 0;
    int maxVoices = 1;
    bool loop = false;
    // When each voice of the sound ends, in World::UnscaledTime seconds.
    std::array<double, kMostVoices> ends{};
    int plays = 0;
    int dropped = 0;
    // Whether the output has its samples.
    bool handed = false;
};

struct AudioState {
    const ContentSource* content = nullptr;
    std::vector<Entry> entries;
    // Names asked for that are no sound: reported once each.
    std::vector<std::string> missing;
    AudioOutput* output = nullptr;
    bool muted = false;
    bool away = false;
    int music = -1;
    float musicVolume = 1;
    SoundMaking making = SoundMaking::AtOnce;
    // The sound being made InSlices (its entry's number, -1 for none), and
    // its 16-bit samples as far as they are converted.
    int made = -1;
    std::unique_ptr<SoundMaker> maker;
    std::vector<std::int16_t> pcm;
    std::size_t converted = 0;
};

// Main thread only, like every caller of the audio service.
AudioState& S() { return ::Engine::State::Current().Get<AudioState>(); }

// Four decimals are plenty for a volume or a pitch, and read better in the
// trace than a float's binary remainder.
double Rounded(float value) { return std::round(static_cast<double>(value) * 10000.0) / 10000.0; }

double Now() { return World::Exists() ? World::Current().UnscaledTime() : 0.0; }

float MasterGain() { return S().muted || S().away ? 0.0f : 1.0f; }

std::string PathOf(std::string_view name) { return "sounds/" + std::string(name) + ".json"; }

// The sound's samples, made from its asset as the current content has it
// (the entry keeps no pointer into a content that may be gone).
SoundClip ClipOf(const Entry& e) {
    SoundClip clip;
    clip.name = e.name;
    clip.loop = e.loop;
    ContentSource* content = World::Exists() ? World::Current().Content() : nullptr;
    if (auto* sound = content ? dynamic_cast<const Sound*>(content->LoadAsset(PathOf(e.name))) : nullptr)
        clip.samples = ToPcm16(Synthesize(*sound));
    return clip;
}

void ForgetMaking(AudioState& s) {
    s.made = -1;
    s.maker.reset();
    s.pcm = {};
    s.converted = 0;
}

// The entries belong to the content they were loaded from; another content
// (a test's own folder) starts afresh.
std::vector<Entry>& Bank() {
    AudioState& s = S();
    const ContentSource* content = World::Exists() ? World::Current().Content() : nullptr;
    if (content != s.content) {
        if (s.output && s.music >= 0) s.output->StopAll();
        s.content = content;
        ForgetMaking(s);
        s.entries.clear();
        s.missing.clear();
        s.music = -1;
    }
    return s.entries;
}

// Gives the output the sound's samples, and starts the music if it waited
// for them.
void Hand(int id, const SoundClip& clip) {
    AudioState& s = S();
    s.output->Load(id, clip);
    s.entries[static_cast<std::size_t>(id)].handed = true;
    if (s.music == id) s.output->PlayMusic(id, s.musicVolume);
}

// Goes on with the sound in the making for at most work units; hands it over
// once made and converted. Returns the units spent.
std::size_t GoOnMaking(std::size_t work) {
    AudioState& s = S();
    std::size_t spent = s.maker->Make(work);
    if (!s.maker->Done()) return spent;
    const std::vector<float>& samples = s.maker->Samples();
    if (s.pcm.size() != samples.size()) s.pcm.resize(samples.size());
    for (; spent < work && s.converted < samples.size(); ++s.converted, ++spent)
        s.pcm[s.converted] = ToPcm16(samples[s.converted]);
    if (s.converted < samples.size()) return spent;
    const Entry& e = s.entries[static_cast<std::size_t>(s.made)];
    SoundClip clip;
    clip.name = e.name;
    clip.loop = e.loop;
    clip.samples = std::move(s.pcm);
    int id = s.made;
    ForgetMaking(s);
    Hand(id, clip);
    return spent;
}

// Starts making the shortest sound the output lacks; false when it lacks none.
bool StartMaking() {
    AudioState& s = S();
    int next = -1;
    for (std::size_t i = 0; i < s.entries.size(); ++i)
        if (!s.entries[i].handed &&
            (next < 0 || s.entries[i].seconds < s.entries[static_cast<std::size_t>(next)].seconds))
            next = static_cast<int>(i);
    if (next < 0) return false;
    const Entry& e = s.entries[static_cast<std::size_t>(next)];
    ContentSource* content = World::Exists() ? World::Current().Content() : nullptr;
    auto* sound = content ? dynamic_cast<const Sound*>(content->LoadAsset(PathOf(e.name))) : nullptr;
    if (!sound) {
        // Gone with its file: a silent sound, as ClipOf makes it.
        Hand(next, ClipOf(e));
        return true;
    }
    s.maker = std::make_unique<SoundMaker>(*sound);
    s.made = next;
    return true;
}

// A sound played before its turn: made now, whole.
void MakeNow(int id) {
    AudioState& s = S();
    if (s.made == id) {
        GoOnMaking(SIZE_MAX);
        return;
    }
    Hand(id, ClipOf(s.entries[static_cast<std::size_t>(id)]));
}

// The sound's entry, loaded on first use; nullptr (reported once) when there
// is no such sound.
Entry* Find(std::string_view name, int* id = nullptr) {
    std::vector<Entry>& entries = Bank();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) {
            if (id) *id = static_cast<int>(i);
            return &entries[i];
        }
    AudioState& s = S();
    for (const std::string& m : s.missing)
        if (m == name) return nullptr;
    s.missing.emplace_back(name);
    ContentSource* content = World::Exists() ? World::Current().Content() : nullptr;
    if (!content) {
        Platform::Log::Error("no sound \"" + std::string(name) + "\": there is no content");
        return nullptr;
    }
    std::string path = PathOf(name);
    Platform::Asset* asset = content->LoadAsset(path);
    auto* sound = dynamic_cast<const Sound*>(asset);
    if (!sound) {
        // A missing or malformed file has been reported by the loader.
        if (asset) {
            Platform::Log::Error(content->DisplayPath(path) + ": not a Sound asset");
            World::Current().CountError();
        }
        return nullptr;
    }
    for (const std::string& problem : CheckSound(*sound)) {
        Platform::Log::Error(content->DisplayPath(path) + ": " + problem);
        World::Current().CountError();
    }
    s.missing.pop_back();
    Entry e;
    e.name = std::string(name);
    e.seconds = SoundSeconds(*sound);
    e.maxVoices = std::clamp<int>(sound->maxVoices, 1, static_cast<int>(kMostVoices));
    e.loop = sound->loop;
    entries.push_back(std::move(e));
    int index = static_cast<int>(entries.size()) - 1;
    if (s.output && s.making == SoundMaking::AtOnce) Hand(index, ClipOf(entries.back()));
    if (id) *id = index;
    return &entries.back();
}

}  // namespace

void SetAudioOutput(AudioOutput* output, SoundMaking making) {
    AudioState& s = S();
    std::vector<Entry>& entries = Bank();
    s.output = output;
    s.making = output ? making : SoundMaking::AtOnce;
    ForgetMaking(s);
    for (Entry& e : entries) e.handed = false;
    if (!output) return;
    if (making == SoundMaking::AtOnce)
        for (std::size_t i = 0; i < entries.size(); ++i) {
            output->Load(static_cast<int>(i), ClipOf(entries[i]));
            entries[i].handed = true;
        }
    output->SetMasterGain(MasterGain());
    if (s.away) output->Suspend(true);
    if (s.music >= 0 && entries[static_cast<std::size_t>(s.music)].handed) output->PlayMusic(s.music, s.musicVolume);
}

bool MakeSounds(std::size_t work) {
    AudioState& s = S();
    Bank();
    if (!s.output || s.making != SoundMaking::InSlices) return false;
    std::size_t spent = 0;
    while (spent < work) {
        if (s.made < 0 && !StartMaking()) return false;
        if (s.made >= 0) spent += GoOnMaking(work - spent);
    }
    if (s.made >= 0) return true;
    for (const Entry& e : s.entries)
        if (!e.handed) return true;
    return false;
}

int LoadSounds() {
    if (!World::Exists() || !World::Current().Content()) return 0;
    int count = 0;
    for (const std::string& name : World::Current().Content()->JsonFilesIn("sounds"))
        if (Find(name)) ++count;
    return count;
}

void SetAudioAway(bool away) {
    AudioState& s = S();
    if (s.away == away) return;
    s.away = away;
    if (!s.output) return;
    s.output->Suspend(away);
    s.output->SetMasterGain(MasterGain());
}

bool AudioAway() { return S().away; }

void ResetAudio() {
    AudioState& s = S();
    if (s.output) {
        s.output->StopAll();
        s.output->SetMasterGain(1);
    }
    AudioOutput* output = s.output;
    SoundMaking making = s.making;
    s = AudioState{};
    s.output = output;
    s.making = making;
    s.content = World::Exists() ? World::Current().Content() : nullptr;
}

bool RenderSound(std::string_view name, SoundClip& out, std::string& why) {
    Entry* e = Find(name);
    if (!e) {
        why = "no sound \"" + std::string(name) + "\" (sounds/" + std::string(name) + ".json)";
        return false;
    }
    out = ClipOf(*e);
    return true;
}

std::vector<std::string> SoundNames() {
    if (!World::Exists() || !World::Current().Content()) return {};
    return World::Current().Content()->JsonFilesIn("sounds");
}

int AudioLog::Plays(std::string_view name) {
    for (const Entry& e : Bank())
        if (e.name == name) return e.plays;
    return 0;
}

int AudioLog::Dropped(std::string_view name) {
    for (const Entry& e : Bank())
        if (e.name == name) return e.dropped;
    return 0;
}

int AudioLog::TotalPlays() {
    int total = 0;
    for (const Entry& e : Bank()) total += e.plays;
    return total;
}

std::string_view AudioLog::Music() {
    const std::vector<Entry>& entries = Bank();
    int m = S().music;
    return m >= 0 ? std::string_view(entries[static_cast<std::size_t>(m)].name) : std::string_view();
}

}  // namespace Engine

namespace Platform::Audio {

using Engine::S;

bool Play(std::string_view name, float volume, float pitch) {
    int id = -1;
    Engine::Entry* e = Engine::Find(name, &id);
    if (!e) return false;
    Engine::AudioState& s = S();
    if (s.muted || s.away) {
        ++e->dropped;
        return false;
    }
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    pitch = std::isfinite(pitch) ? std::clamp(pitch, Engine::kLowestPitch, Engine::kHighestPitch) : 1.0f;
    double now = Engine::Now();
    double* free = nullptr;
    for (int i = 0; i < e->maxVoices; ++i)
        if (e->ends[static_cast<std::size_t>(i)] <= now) {
            free = &e->ends[static_cast<std::size_t>(i)];
            break;
        }
    if (!free) {
        ++e->dropped;
        return false;
    }
    *free = now + e->seconds / pitch;
    ++e->plays;
    if (s.output && !e->handed) Engine::MakeNow(id);
    Trace::Emit("sound", [&](Trace::Writer& w) {
        w.Field("name", name);
        w.Field("volume", Engine::Rounded(volume));
        w.Field("pitch", Engine::Rounded(pitch));
    });
    if (s.output) s.output->Play(id, volume, pitch);
    return true;
}

void PlayMusic(std::string_view name, float volume) {
    int id = -1;
    Engine::Entry* e = Engine::Find(name, &id);
    if (!e) return;
    Engine::AudioState& s = S();
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (s.music == id) {
        if (s.output && e->handed && volume != s.musicVolume) s.output->SetMusicGain(volume);
        s.musicVolume = volume;
        return;
    }
    s.music = id;
    s.musicVolume = volume;
    Trace::Emit("sound", [&](Trace::Writer& w) {
        w.Field("name", name);
        w.Field("volume", Engine::Rounded(volume));
        w.Field("loop", true);
    });
    // Music not made yet starts when it is (Hand).
    if (s.output && e->handed) s.output->PlayMusic(id, volume);
}

void StopMusic() {
    Engine::AudioState& s = S();
    Engine::Bank();
    if (s.music < 0) return;
    s.music = -1;
    Trace::Emit("sound_stop", [](Trace::Writer& w) { w.Field("what", "music"); });
    if (s.output) s.output->StopMusic();
}

void StopAll() {
    Engine::AudioState& s = S();
    for (Engine::Entry& e : Engine::Bank()) e.ends = {};
    s.music = -1;
    Trace::Emit("sound_stop", [](Trace::Writer& w) { w.Field("what", "all"); });
    if (s.output) s.output->StopAll();
}

void SetMuted(bool muted) {
    Engine::AudioState& s = S();
    if (s.muted == muted) return;
    s.muted = muted;
    Trace::Emit("sound_mute", [&](Trace::Writer& w) { w.Field("muted", muted); });
    if (s.output) s.output->SetMasterGain(Engine::MasterGain());
}

bool Muted() { return S().muted; }

}  // namespace Platform::Audio
