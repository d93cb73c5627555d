#pragma once
// Sounds as content: a Sound asset (sounds/<name>.json) describes an effect
// with a few numbers (a waveform, an envelope, a pitch sweep, noise, a
// filter, an echo) and optionally a line of notes, and may mix other Sound
// assets as layers; Synthesize turns it into samples. A file is a few hundred
// bytes where a recorded effect would be kilobytes, and every backend makes
// the same samples from it.
//
// How the fields sound is described in docs/content.md.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace Engine {

// Sample rate of every synthesised sound, mono.
constexpr int kSoundSampleRate = 44100;
// Longest sound that is made; longer ones are cut here.
constexpr double kLongestSound = 60.0;

// What making a sound may cost, so that a small file cannot ask for hours of
// work (layers listing layers many times over fan out exponentially; many
// long notes add up): the sounds its layers expand to, each listing counted
// (the sound itself included), and the work in SoundMaker's units. A sound
// past either is not made: it plays as silence, and CheckSound says so.
constexpr std::size_t kMostSoundParts = 256;
constexpr std::size_t kMostSoundWork = 50'000'000;

enum class Waveform { Sine, Triangle, Square, Saw, Noise };

class Sound final : public Platform::Asset {
public:
    Waveform waveform = Waveform::Sine;
    // Hz, when no notes are given; 0 for a sound made of its layers alone.
    float frequency = 440;
    // Semitones the pitch glides over each note (negative: down).
    float sweep = 0;
    // Seconds a single tone is held before its release.
    float duration = 0.2f;
    // The envelope, in seconds, and the level held after the decay (0 to 1).
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.6f;
    float release = 0.1f;
    // Share of the high part of a square wave.
    float duty = 0.5f;
    // Share of white noise mixed into the tone (0 to 1).
    float noise = 0;
    // Low-pass cut-off in Hz, gliding to lowpassEnd over each note; 0 is no
    // filter, lowpassEnd 0 keeps the cut-off.
    float lowpass = 0;
    float lowpassEnd = 0;
    // Pitch wobble: depth in semitones, rate in Hz.
    float vibrato = 0;
    float vibratoRate = 6;
    // "C5 E5 G5:2 - C6:4": notes by name (with # or b) and octave, each one
    // step long or :N steps; "-" is a rest. Empty: one tone at frequency.
    std::string notes;
    // Seconds per step of notes.
    float step = 0.125f;
    // An echo after this many seconds, each repeat echoFeedback as loud as
    // the one before.
    float echo = 0;
    float echoFeedback = 0.3f;
    // Other sounds mixed in, each starting its own delay later.
    std::vector<Platform::Ref<Sound>> layers;
    float delay = 0;
    float volume = 1;
    // How many of this sound may play at once; a play beyond it is dropped.
    std::int32_t maxVoices = 3;
    // A loop (music): its length is length seconds, or the notes' length
    // (the longest of its layers'), and what rings past the end is mixed
    // into the start, so that it repeats without a seam.
    bool loop = false;
    float length = 0;

    static void Describe(Platform::ClassBuilder<Sound>& c);
};

// The problems of a sound's values (its layers' included), each
// "/field: what is wrong"; empty when it can be made as authored. Values out
// of range are clamped by Synthesize.
std::vector<std::string> CheckSound(const Sound& sound);

// The sound's samples at kSoundSampleRate, from -1 to 1.
std::vector<float> Synthesize(const Sound& sound);

// Makes the samples Synthesize makes, a slice at a time, so that a long
// sound (the music) can be made over many frames with none of them held up.
// The sound (and its layers) must outlive the maker.
class SoundMaker {
public:
    explicit SoundMaker(const Sound& sound);
    ~SoundMaker();
    SoundMaker(const SoundMaker&) = delete;
    SoundMaker& operator=(const SoundMaker&) = delete;

    // Goes on for at most work units (one unit: a sample of a note, of an
    // echo, of a layer mixed in, of the final limiting) and returns the units
    // spent; fewer than work once the sound is made.
    std::size_t Make(std::size_t work);
    bool Done() const;
    // The samples: complete once Done (none for a sound past the bounds).
    std::vector<float>& Samples() { return _samples; }

private:
    struct Node;
    std::vector<float> _samples;
    // The sound, then the layer being made, and its layer, ...
    std::vector<std::unique_ptr<Node>> _stack;
    std::size_t _limited = 0;  // samples soft-limited so far
};

// The sound's length in seconds, as Synthesize makes it (0 for a sound past
// the bounds).
double SoundSeconds(const Sound& sound);

// The units of work making the sound takes, the reading of its notes
// included, counted only until the count passes kMostSoundWork (or the
// layers kMostSoundParts sounds), so that the count is cheap whatever the
// sound; SIZE_MAX for a sound past the bounds.
std::size_t SoundWork(const Sound& sound);

// 16-bit samples, for audio libraries and WAV files.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples);
std::int16_t ToPcm16(float sample);

// A mono 16-bit WAV file of the samples.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate, std::string& error);

}  // namespace Engine

template <>
struct Platform::EnumNames<Engine::Waveform> {
    static constexpr std::pair<const char*, int> values[] = {
        {"sine", 0}, {"triangle", 1}, {"square", 2}, {"saw", 3}, {"noise", 4}};
};
