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

// The page's side of the output: the sounds as AudioBuffers by id, made
// before there is a context (an AudioBuffer needs none), and, from the
// player's first touch on, an AudioContext with a master gain, one gain per
// effect voice and one for the music. A context made before any touch is
// refused by the browser, which says so on the console. Lives in
// Module.tpWebAudio.
// clang-format off
EM_JS(int, tp_web_audio_open, (int voices), {
    var Context = window["AudioContext"] || window["webkitAudioContext"];
    if (!Context || typeof AudioBuffer !== "function") return 0;
    var a = {ctx: null, master: null, musicGain: null, music: null, musicId: -1, levels: [1, 1], buffers: [],
             voices: [], next: 0, plays: 0};
    a.stopMusic = function() {
        a.musicId = -1;
        if (!a.music) return;
        a.music.stop();
        a.music.disconnect();
        a.music = null;
    };
    a.startMusic = function(id) {
        a.stopMusic();
        a.musicId = id;
        if (!a.ctx || !a.buffers[id]) return;
        var source = a.ctx.createBufferSource();
        source.buffer = a.buffers[id];
        source.loop = true;
        source.connect(a.musicGain);
        source.start();
        a.music = source;
    };
    // Within the first touch (or after it): the context, running.
    a.start = function() {
        if (a.ctx) return;
        try {
            a.ctx = new Context();
        } catch (e) {
            return;
        }
        a.master = a.ctx.createGain();
        a.master.connect(a.ctx.destination);
        a.master.gain.value = a.levels[0];
        a.musicGain = a.ctx.createGain();
        a.musicGain.connect(a.master);
        a.musicGain.gain.value = a.levels[1];
        for (var i = 0; i < voices; i++) {
            var gain = a.ctx.createGain();
            gain.connect(a.master);
            a.voices.push({gain: gain, source: null});
        }
        // Made within a touch it runs; made after one (or suspended by the
        // browser at once), it is asked to.
        a.ctx.resume();
        if (a.musicId >= 0) a.startMusic(a.musicId);
    };
    Module["tpWebAudio"] = a;
    // A touch that came before the sounds did has unlocked the page already.
    if (Module["tpAudioTouched"] && !document.hidden) a.start();
    return 1;
});
// clang-format on

// Mono 16-bit samples into an AudioBuffer, once per sound.
// clang-format off
EM_JS(void, tp_web_audio_load, (int id, const std::int16_t* samples, int count, int rate), {
    var a = Module["tpWebAudio"];
    // A buffer of no samples is refused; a sound of none plays a silent one.
    var buffer = new AudioBuffer({"numberOfChannels": 1, "length": Math.max(count, 1), "sampleRate": rate});
    var data = buffer.getChannelData(0);
    var from = samples >> 1;
    for (var i = 0; i < count; i++) data[i] = HEAP16[from + i] / 32768;
    a.buffers[id] = buffer;
});
// clang-format on

// Whether the context plays, or is resuming after a touch: the click of the
// very tap that unlocks it is asked for before the resume completes, and is
// heard as it does. Effects asked for before are dropped, not heard in a
// burst later.
// clang-format off
EM_JS(int, tp_web_audio_play, (int id, float gain, float pitch), {
    var a = Module["tpWebAudio"];
    var buffer = a.buffers[id];
    var state = a.ctx ? a.ctx.state : "none";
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
// clang-format on

// clang-format off
EM_JS(void, tp_web_audio_stop_music, (), { Module["tpWebAudio"].stopMusic(); });
// clang-format on

// Music asked for before the first touch plays from its start once the
// touch has made the context.
// clang-format off
EM_JS(void, tp_web_audio_music, (int id, float gain), {
    var a = Module["tpWebAudio"];
    if (!a.buffers[id]) return;
    a.levels[1] = gain;
    if (a.musicGain) a.musicGain.gain.value = gain;
    a.startMusic(id);
});
// clang-format on

// clang-format off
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
// clang-format on

// which: 0 the master, 1 the music.
// clang-format off
EM_JS(void, tp_web_audio_gain, (int which, float gain), {
    var a = Module["tpWebAudio"];
    a.levels[which] = gain;
    var node = which ? a.musicGain : a.master;
    if (node) node.gain.value = gain;
});
// clang-format on

// clang-format off
EM_JS(void, tp_web_audio_suspend, (int away), {
    var ctx = Module["tpWebAudio"].ctx;
    if (!ctx) return;
    if (away) ctx.suspend();
    else if (!document.hidden) ctx.resume();
});
// clang-format on

// Makes the context at the player's first touch, and resumes it on later
// ones (browsers allow either only within one); a touch before the sounds
// are there is remembered for them.
// Leaving the page pauses the session, which suspends it (the output's Suspend,
// tp_web_audio_suspend). Module.tpAudio tells the page's test what it plays.
// clang-format off
EM_JS(void, tp_web_audio_install, (), {
    var resume = function() {
        if (document.hidden) return;
        Module["tpAudioTouched"] = true;
        var a = Module["tpWebAudio"];
        if (!a) return;
        if (!a.ctx) a.start();
        else if (a.ctx.state === "suspended") a.ctx.resume();
    };
    ["pointerdown", "pointerup", "touchstart", "touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, resume, {capture: true, passive: true});
    });
    Module["tpAudio"] = function() {
        var a = Module["tpWebAudio"];
        if (!a) return {"state": "none", "plays": 0, "sounds": 0, "music": false};
        return {"state": a.ctx ? a.ctx.state : "none", "plays": a.plays, "sounds": a.buffers.filter(Boolean).length,
                "music": !!a.music};
    };
});
// clang-format on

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

void AudioFrame(Engine::Session& session) {
    switch (g_stage) {
        case Stage::Waiting:
            // The page's start leaves the sounds' definitions unread
            // (web_host.cpp): read now, before the output asks for them.
            Engine::LoadSounds();
            if (!tp_web_audio_open(kVoices)) {
                Platform::Log::Warning("no sound: this browser has no Web Audio");
                g_stage = Stage::Made;
                return;
            }
            session.SetAudioOutput(&g_output, Engine::SoundMaking::InSlices);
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
            std::snprintf(line, sizeof line, "sounds made over %d frames, at most %.1f ms a frame", g_makingFrames,
                          g_longestMs);
            Platform::Log::Info(line);
            return;
        }
        case Stage::Made: return;
    }
}

}  // namespace WebBackend
