#pragma once
// The audio service behind platform/audio.h.
//
// The engine keeps the sounds (the Sound assets of the content's sounds/
// folder), the voice limit of each, the music and the mute, and traces every
// request that plays: {"event":"sound","name":"clean","volume":1.0,
// "pitch":1.02} (music adds "loop":true), {"event":"sound_stop","what":
// "music"|"all"} and {"event":"sound_mute","muted":true}. A backend that makes
// sound installs an AudioOutput; without one (headless) requests are only
// counted and traced, so a run plays the same with or without a device.
//
// The voice limit counts plays whose sound has not ended yet, by the frames'
// real-time clock (World::UnscaledTime), so it is the same on every backend.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct SoundClip {
    std::string name;
    // Mono 16-bit at kSoundSampleRate (engine/sound.h).
    std::vector<std::int16_t> samples;
    bool loop = false;
};

// What a backend implements, on the main thread. Each call returns at once:
// mixing happens on the audio library's own thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Every sound before it is first played, at load time; id is the sound's
    // number in the calls below.
    virtual void Load(int id, const SoundClip& clip) = 0;
    virtual void Play(int id, float gain, float pitch) = 0;
    virtual void PlayMusic(int id, float gain) = 0;
    virtual void SetMusicGain(float gain) = 0;
    virtual void StopMusic() = 0;
    virtual void StopAll() = 0;
    // 0 while muted or away, 1 otherwise.
    virtual void SetMasterGain(float gain) = 0;
    // The player left (true) or came back: a backend may pause its device.
    virtual void Suspend(bool away) {}
};

// When an output gets the samples of the sounds.
enum class SoundMaking {
    // As each sound loads (and, for those loaded already, as the output is
    // installed).
    AtOnce,
    // A slice at a time, by MakeSounds, shortest sound first; a sound played
    // before its turn is made at once. Music asked for before it is made
    // starts when it is. For a start that cannot wait for the music.
    InSlices,
};

// Installs the output (not owned; null for none) and hands it every sound
// loaded so far, made into samples now or (InSlices) by MakeSounds.
void SetAudioOutput(AudioOutput* output, SoundMaking making = SoundMaking::AtOnce);

// Loads every sound of the current world's content (sounds/*.json, not its
// sub-folders, which hold layers), made into samples when an output is
// installed AtOnce. Call it before the first frame, so that no frame makes
// one (or install the output InSlices). Returns the number of sounds;
// problems are logged as content errors.
int LoadSounds();

// Makes at most work units (SoundMaker::Make) of the samples the output
// still lacks, hands over each sound once made, and returns whether any is
// still lacking. Nothing to do unless the output was installed InSlices.
// NOTE: a sound's buffers are allocated in the slice that starts it; once
// every sound is handed over, nothing is.
bool MakeSounds(std::size_t work);

// The player has left (another tab or app, a minimised window): nothing is
// heard and effects are dropped until they come back. Not traced: it depends
// on the player, not the run.
void SetAudioAway(bool away);
bool AudioAway();

// Forgets every sound, the music, the mute and the counts (tests, a new
// content folder). The output stays installed.
void ResetAudio();

// The samples of a sound of the current content, as an output gets them;
// false (with why) when there is no such sound.
bool RenderSound(std::string_view name, SoundClip& out, std::string& why);

// The names of the sounds in the current content's sounds/ folder, sorted.
std::vector<std::string> SoundNames();

// Requests since the last ResetAudio, for tests.
class AudioLog {
public:
    static int Plays(std::string_view name);
    static int Dropped(std::string_view name);
    static int TotalPlays();
    // The music playing (empty when none).
    static std::string_view Music();
};

}  // namespace Engine
