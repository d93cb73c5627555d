#include "backends/web/web_audio.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>

#include "engine/audio.h"
#include "engine/sound.h"
#include "platform/log.h"

namespace WebBackend {
namespace {

// Effects that can sound at once, over every sound: the voice limits of the
// sounds keep far fewer in play.
constexpr int kVoices = 24;
// Units of sound making a frame (engine/sound.h, SoundMaker): a millisecond
// or two in headless Chromium on a desktop (the first slice more, while the
// browser compiles the code), so the effects are made in the first few
// dozen frames and the music (some seven million units) in about three
// seconds, with no frame held up.
constexpr std::size_t kMakingPerFrame = 1 << 16;

// The page's side of the output: an AudioContext, a master gain, one gain
// per effect voice and one for the music, the sounds as AudioBuffers by id.
// Lives in Module.tpWebAudio.
EM_JS(int, tp_web_audio_open, (int voices), {
    var Context = window["AudioContext"] || window["webkitAudioContext"];
    if (!Context) return 0;
    var ctx;
    try {
        ctx = new Context();
    } catch (e) {
        return 0;
    }
    var master = ctx.createGain();
    master.connect(ctx.destination);
    var music = ctx.createGain();
    music.connect(master);
    var a = {ctx: ctx, master: master, musicGain: music, music: null, buffers: [], voices: [], next: 0, plays: 0};
    for (var i = 0; i < voices; i++) {
        var gain = ctx.createGain();
        gain.connect(master);
        a.voices.push({gain: gain, source: null});
    }
    a.stopMusic = function() {
        if (!a.music) return;
        a.music.stop();
        a.music.disconnect();
        a.music = null;
    };
    Module["tpWebAudio"] = a;
    // A touch that came before the context did has unlocked the page already.
    if (Module["tpAudioTouched"] && !document.hidden && ctx.state === "suspended") ctx.resume();
    return 1;
});

// Mono 16-bit samples into an AudioBuffer, once per sound.
EM_JS(void, tp_web_audio_load, (int id, const std::int16_t* samples, int count, int rate), {
    var a = Module["tpWebAudio"];
    // A buffer of no samples is refused; a sound of none plays a silent one.
    var buffer = a.ctx.createBuffer(1, Math.max(count, 1), rate);
    var data = buffer.getChannelData(0);
    var from = samples >> 1;
    for (var i = 0; i < count; i++) data[i] = HEAP16[from + i] / 32768;
    a.buffers[id] = buffer;
});

// Whether the context plays, or is resuming after a touch: the click of the
// very tap that unlocks it is asked for before the resume completes, and is
// heard as it does. Effects asked for before are dropped, not heard in a
// burst later.
EM_JS(int, tp_web_audio_play, (int id, float gain, float pitch), {
    var a = Module["tpWebAudio"];
    var buffer = a.buffers[id];
    var state = a.ctx.state;
    if (!buffer || !(state === "running" || (state === "suspended" && Module["tpAudioTouched"]))) return 0;
    // A free voice, else the one after the last taken (the oldest, roughly).
    var voice = null;
    for (var i = 0; i < a.voices.length && !voice; i++)
        if (!a.voices[i].source) voice = a.voices[i];
    if (!voice) {
        voice = a.voices[a.next];
        a.next = (a.next + 1) % a.voices.length;
        voice.source.onended = null;
        voice.source.stop();
        voice.source.disconnect();
    }
    var source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.playbackRate.value = pitch;
    voice.gain.gain.value = gain;
    source.connect(voice.gain);
    source.onended = function() {
        if (voice.source === source) voice.source = null;
        source.disconnect();
    };
    voice.source = source;
    source.start();
    a.plays++;
    return 1;
});

EM_JS(void, tp_web_audio_stop_music, (), { Module["tpWebAudio"].stopMusic(); });

// Music started while the context is still locked plays from its start
// once the first touch unlocks it.
EM_JS(void, tp_web_audio_music, (int id, float gain), {
    var a = Module["tpWebAudio"];
    var buffer = a.buffers[id];
    if (!buffer) return;
    a.stopMusic();
    var source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    source.connect(a.musicGain);
    a.musicGain.gain.value = gain;
    source.start();
    a.music = source;
});

EM_JS(void, tp_web_audio_stop_all, (), {
    var a = Module["tpWebAudio"];
    a.voices.forEach(function(voice) {
        if (!voice.source) return;
        voice.source.onended = null;
        voice.source.stop();
        voice.source.disconnect();
        voice.source = null;
    });
    a.stopMusic();
});

// which: 0 the master, 1 the music.
EM_JS(void, tp_web_audio_gain, (int which, float gain), {
    var a = Module["tpWebAudio"];
    (which ? a.musicGain : a.master).gain.value = gain;
});

EM_JS(void, tp_web_audio_suspend, (int away), {
    var ctx = Module["tpWebAudio"].ctx;
    if (away) ctx.suspend();
    else if (!document.hidden) ctx.resume();
});

// Resumes the context on the player's first touches (browsers allow it only
// within one); a touch before the context exists is remembered for it.
// Leaving the page pauses the session, which suspends it (Engine::SetAudioAway,
// tp_web_audio_suspend). Module.tpAudio tells the page's test what it plays.
EM_JS(void, tp_web_audio_install, (), {
    var resume = function() {
        if (document.hidden) return;
        Module["tpAudioTouched"] = true;
        var a = Module["tpWebAudio"];
        if (a && a.ctx.state === "suspended") a.ctx.resume();
    };
    ["pointerdown", "pointerup", "touchstart", "touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, resume, {capture: true, passive: true});
    });
    Module["tpAudio"] = function() {
        var a = Module["tpWebAudio"];
        if (!a) return {"state": "none", "plays": 0, "sounds": 0, "music": false};
        return {"state": a.ctx.state, "plays": a.plays, "sounds": a.buffers.filter(Boolean).length, "music": !!a.music};
    };
});

// The engine's audio output on the page's Web Audio (engine/audio.h): every
// sound one AudioBuffer, each play a buffer source on one of kVoices voices.
class WebAudioOutput final : public Engine::AudioOutput {
public:
    void Load(int id, const Engine::SoundClip& clip) override {
        if (id < 0) return;
        tp_web_audio_load(id, clip.samples.data(), static_cast<int>(clip.samples.size()), Engine::kSoundSampleRate);
    }
    void Play(int id, float gain, float pitch) override { tp_web_audio_play(id, gain, pitch); }
    void PlayMusic(int id, float gain) override { tp_web_audio_music(id, gain); }
    void SetMusicGain(float gain) override { tp_web_audio_gain(1, gain); }
    void StopMusic() override { tp_web_audio_stop_music(); }
    void StopAll() override { tp_web_audio_stop_all(); }
    void SetMasterGain(float gain) override { tp_web_audio_gain(0, gain); }
    void Suspend(bool away) override { tp_web_audio_suspend(away ? 1 : 0); }
};

WebAudioOutput g_output;
enum class Stage { Waiting, Making, Made } g_stage = Stage::Waiting;
// What the making cost, for the log: frames and the longest of them.
int g_makingFrames = 0;
double g_longestMs = 0;

}  // namespace

void InstallAudio() { tp_web_audio_install(); }

void AudioFrame() {
    switch (g_stage) {
        case Stage::Waiting:
            if (!tp_web_audio_open(kVoices)) {
                Platform::Log::Warning("no sound: this browser has no Web Audio");
                g_stage = Stage::Made;
                return;
            }
            Engine::SetAudioOutput(&g_output, Engine::SoundMaking::InSlices);
            Engine::LoadSounds();
            g_stage = Stage::Making;
            return;
        case Stage::Making: {
            double start = emscripten_get_now();
            bool more = Engine::MakeSounds(kMakingPerFrame);
            double ms = emscripten_get_now() - start;
            ++g_makingFrames;
            if (ms > g_longestMs) g_longestMs = ms;
            if (more) return;
            g_stage = Stage::Made;
            char line[96];
            std::snprintf(line, sizeof line, "sounds made over %d frames, at most %.1f ms a frame", g_makingFrames, g_longestMs);
            Platform::Log::Info(line);
            return;
        }
        case Stage::Made: return;
    }
}

}  // namespace WebBackend
