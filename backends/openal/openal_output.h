#pragma once
// The audio backend on OpenAL, for the desktop window (OpenAL Soft). The
// browser build has its own, straight on Web Audio (backends/web/web_audio.cpp).
//
// Supports:
//   - every sound handed over at load time as one buffer, played on a pool
//     of sources made at start-up (no allocation per play); the library
//     mixes on its own thread;
//   - one looping music source, a master gain (the mute), pausing the device
//     while the player is away where the library can (ALC_SOFT_pause_device);
//   - a loopback device (ALC_SOFT_loopback) that renders on
//     request instead of to a sound card, so a test hears exactly what a
//     given number of frames plays.
// Does not support:
//   - positional sound: every source plays at the listener;
//   - streaming: a sound is short enough to sit in one buffer.
//
// OpenAL Soft picks its output from its configuration: ALSOFT_DRIVERS=null
// (no output) or a configuration file with "drivers = wave" and a [wave]
// "file" (a WAV writer) run it where there is no sound card (CI, a virtual
// display).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace AudioBackend {

class OpenAlOutput final : public Engine::AudioOutput {
public:
    // The default output device; nullptr with why when there is none. Quiet:
    // the libraries' own messages while looking for one (OpenAL Soft's, and
    // ALSA's on a machine without a sound card) are not printed, unless
    // ALSOFT_LOGLEVEL asks for OpenAL Soft's; why is the one line to show.
    static std::unique_ptr<OpenAlOutput> Open(std::string& why, bool quiet = true);
    // A device that mixes only when Render asks (mono 16-bit at this rate).
    static std::unique_ptr<OpenAlOutput> OpenLoopback(int sampleRate, std::string& why);
    // Mixes the next frames of sound into out (loopback devices only).
    void Render(std::int16_t* out, int frames);
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    void Load(int id, const Engine::SoundClip& clip) override;
    void Play(int id, float gain, float pitch) override;
    void PlayMusic(int id, float gain) override;
    void SetMusicGain(float gain) override;
    void StopMusic() override;
    void StopAll() override;
    void SetMasterGain(float gain) override;
    void Suspend(bool away) override;

    // Effect plays handed to the library since opening.
    long PlaysStarted() const { return _started; }

private:
    struct Device;
    explicit OpenAlOutput(std::unique_ptr<Device> device);
    bool MakeSources(std::string& why);

    std::unique_ptr<Device> _device;
    std::vector<unsigned> _buffers;  // by sound id; 0 when not loaded
    std::vector<unsigned> _sources;
    unsigned _music = 0;
    std::size_t _next = 0;  // the source to take when all are busy
    long _started = 0;
};

}  // namespace AudioBackend
