#include "backends/web/web_audio.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "backends/openal/openal_output.h"
#include "engine/audio.h"
#include "platform/log.h"

namespace WebBackend {
namespace {

std::unique_ptr<AudioBackend::OpenAlOutput> g_output;

// Whether the AudioContext of emscripten's OpenAL (its AL object) plays, or
// is resuming after a touch: the click of the very tap that unlocks it is
// asked for before the resume completes, and is heard as it does.
EM_JS(int, tp_web_audio_running, (), {
    var ctx = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
    if (!ctx) return 0;
    return ctx.state === "running" || (ctx.state === "suspended" && Module["tpAudioTouched"]) ? 1 : 0;
});

EM_JS(void, tp_web_audio_suspend, (int suspend), {
    var ctx = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
    if (!ctx) return;
    if (suspend) ctx.suspend();
    else if (!document.hidden) ctx.resume();
});

// Resumes the context on the player's first touches (browsers allow it only
// within one). Leaving the page pauses the session, which suspends it
// (Engine::SetAudioAway, Suspend below).
EM_JS(void, tp_web_audio_install, (), {
    var resume = function() {
        var ctx = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
        if (!ctx || document.hidden) return;
        Module["tpAudioTouched"] = true;
        if (ctx.state === "suspended") ctx.resume();
    };
    ["pointerdown", "pointerup", "touchstart", "touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, resume, {capture: true, passive: true});
    });
    Module["tpAudio"] = function() {
        var ctx = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
        return {"state": ctx ? ctx.state : "none", "plays": Module["_tp_web_audio_plays"]()};
    };
});

}  // namespace

void StartAudio() {
    std::string why;
    g_output = AudioBackend::OpenAlOutput::Open(why);
    if (!g_output) {
        Platform::Log::Warning("no sound: " + why);
        return;
    }
    g_output->canPlay = [] { return tp_web_audio_running() != 0; };
    g_output->onSuspend = [](bool away) { tp_web_audio_suspend(away ? 1 : 0); };
    Engine::SetAudioOutput(g_output.get());
    Engine::LoadSounds();
    tp_web_audio_install();
}

}  // namespace WebBackend

extern "C" EMSCRIPTEN_KEEPALIVE int tp_web_audio_plays() {
    return WebBackend::g_output ? static_cast<int>(WebBackend::g_output->PlaysStarted()) : 0;
}
