#include "backends/web/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "backends/render/gl_functions.h"
#include "backends/render/renderer.h"
#include "backends/web/web_audio.h"
#include "backends/web/web_gl.h"
#include "backends/web/web_input.h"
#include "backends/web/web_replays.h"
#include "backends/web/web_services.h"
#include "backends/web/web_storage.h"
#include "engine/drawing_scale.h"
#include "engine/product.h"
#include "platform/log.h"

namespace WebBackend {
namespace {

constexpr const char* kCanvas = "#canvas";
// The atlas baked at build time (font_bake), not the TrueType file.
constexpr const char* kFontPath = "/fonts/DejaVuSans-Bold.font";
constexpr const char* kDataDir = "/data";
constexpr const char* kPrefsFile = "/data/prefs.json";
// The renderer's warm-up pieces sent in one animation frame (Renderer::WarmUp),
// and the most animation frames a scene's first picture waits for the GPU
// process to have prepared it (some 0.5 s).
constexpr int kWarmPiecesPerFrame = 64;
constexpr int kMostWarmWaits = 30;

void* GlLoader(const char* name) { return GlFunction(name); }

// The page's side of the session: the console, vibration, window.open,
// storage in localStorage, drawing.
class PageHost final : public Engine::Host {
public:
    Engine::HostServices Services() override { return PageServices(); }
    bool Storage(Engine::StoragePlaces& places, std::string& error) override {
        ::mkdir(kDataDir, 0755);
        _restored = _prefs.Restore();
        places.preferences = kPrefsFile;
        if (!_replaysRestored) RestoreReplays();
        _replaysRestored = true;
        return true;
    }
    void StorageOpened(bool usable) override {
        if (!usable && _restored) _prefs.KeepDamagedAside();
        _prefs.Sync();
    }
    std::string ReplayFolder() override { return kReplayFolder; }
    void ReplaysChanged(const Engine::Replay::Store::Changes& changes) override { MirrorReplays(changes); }
    bool CanShareRuns() override { return true; }
    void ShareRun(const std::string& bytes, const Engine::Replay::Recording& run) override { ShareLink(bytes, run); }
    void Present(Engine::World& world, int width, int height) override {
        // Another scene was loaded by this frame's steps.
        held = holdLoads && world.ActiveSceneIndex() != sceneBefore;
        if (contextLost || held) return;
        // A paused game does not step, so its picture stays as it was drawn
        // once paused: the page shows that until the size changes or play
        // resumes, and the GPU (a phone's battery) rests meanwhile.
        bool still = paused && pausedWidth == width && pausedHeight == height && pausedRenderer == renderer.get();
        if (still) return;
        renderer->Render(world, width, height);
        renderer->Present(width, height);
        pausedWidth = paused ? width : 0;
        pausedHeight = paused ? height : 0;
        pausedRenderer = paused ? renderer.get() : nullptr;
    }
    void AfterFrame() override { _prefs.Poll(); }

    // Made anew when the browser gives back a lost context.
    std::unique_ptr<GlRender::Renderer> renderer = std::make_unique<GlRender::Renderer>();
    bool contextLost = false;
    // When this frame's steps load another scene, its first picture waits for the
    // next animation frame. Building a level and drawing it for the first
    // time (which makes the browser's GL prepare every new shader and state
    // before it can show the frame) are each a long piece of work; in one
    // task they keep the page from answering for longer than either.
    bool holdLoads = false;
    int sceneBefore = -1;
    bool held = false;
    // Whether the session is paused, and the picture last drawn while it was.
    bool paused = false;
    int pausedWidth = 0, pausedHeight = 0;
    const GlRender::Renderer* pausedRenderer = nullptr;

private:
    // "<product>/prefs.json": a returning player's saved game.
    StorageMirror _prefs{std::string(Engine::ProductName()) + "/prefs.json", kPrefsFile};
    bool _replaysRestored = false;
    bool _restored = false;
};

// Everything the page's game is: it lives as long as the page (the browser
// owns the loop), reached through the pointer the callbacks are given.
struct Page {
    PageHost host;
    Engine::Session session{host};
    long framesRun = 0;
    long framesDrawn = 0;
    bool lastDrew = false;
    int warmWaits = 0;      // frames the scene's first picture has waited
    bool rehearse = false;  // a scene was built and its first picture is yet to be rehearsed
    // Drawing-buffer pixels per CSS pixel: the device's, up to 3, lowered
    // while frames miss their time (engine/drawing_scale.h).
    Engine::DrawingScale scale;
    double deviceRatio = 0;
    double lastFrame = -1;
    std::size_t replaySteps = 0;
    // The safe area's insets last given to the session, in drawing-buffer pixels.
    Engine::World::Insets insets;
};

// Plays a recording in place of whatever is being played; false, with a
// notice on the page saying why, when it cannot be.
bool PlayReplay(Page& page, const std::string& bytes) {
    Engine::Replay::Recording run;
    std::string why;
    if (auto error = Engine::Replay::Decode(bytes, run)) {
        why = *error;
    } else {
        std::size_t steps = run.steps.size();
        if (page.session.StartReplay(std::move(run), why)) {
            page.replaySteps = steps;
            return true;
        }
    }
    Platform::Log::Warning("the replay cannot be played: " + why);
    Notice("This replay cannot be played: " + why);
    return false;
}

// What the page (and its test) can read; see web_host.h.
// clang-format off
EM_JS(void, tp_web_status, (int frames, int steps, int width, int height, int presses, float x, float y, int held, int paused), {
    var s = Module["tpStatus"] || (Module["tpStatus"] = {});
    s["frames"] = frames;
    s["steps"] = steps;
    s["width"] = width;
    s["height"] = height;
    s["presses"] = presses;
    s["pointerX"] = x;
    s["pointerY"] = y;
    s["held"] = !!held;
    s["paused"] = !!paused;
    if (frames === 1) {
        var status = document.getElementById("status");
        if (status) status.style.display = "none";
    }
});
// clang-format on

// The test hooks of web_host.h, bound to this page.
// clang-format off
EM_JS(void, tp_web_install_hooks, (const char* selector, void* page), {
    var canvas = document.querySelector(UTF8ToString(selector));
    Module["tpElementCentre"] = function(path) {
        var n = lengthBytesUTF8(path) + 1;
        var text = _malloc(n);
        var out = _malloc(8);
        stringToUTF8(path, text, n);
        var found = Module["_tp_web_element_centre"](page, text, out);
        var x = HEAPF32[out >> 2], y = HEAPF32[(out >> 2) + 1];
        _free(text);
        _free(out);
        if (!found) return null;
        var r = canvas.getBoundingClientRect();
        return {"x": r.left + x * r.width / canvas.width, "y": r.top + y * r.height / canvas.height};
    };
    Module["tpPinClock"] = function(on) { Module["_tp_web_pin_clock"](page, on ? 1 : 0); };
    Module["tpStep"] = function(n) { return Module["_tp_web_step"](page, n | 0); };
    var withText = function(text, f) {
        var n = lengthBytesUTF8(text) + 1, p = _malloc(n);
        stringToUTF8(text, p, n);
        var r = f(p);
        _free(p);
        return r;
    };
    Module["tpPlayReplay"] = function(text) {
        return withText(String(text), function(p) { return !!Module["_tp_web_play_replay"](page, p); });
    };
    Module["tpRecording"] = function() {
        var p = Module["_tp_web_recording"](page), text = UTF8ToString(p);
        _free(p);
        return text;
    };
    // A recording dropped on the page plays (a file the player opens).
    var most = 1048576;
    window.addEventListener("dragover", function(e) { e.preventDefault(); });
    window.addEventListener("drop", function(e) {
        e.preventDefault();
        var file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
        if (!file) return;
        // One byte past the limit tells the reader it is too large.
        file.slice(0, most + 1).arrayBuffer().then(function(buffer) {
            var bytes = new Uint8Array(buffer), p = _malloc(bytes.length || 1);
            HEAPU8.set(bytes, p);
            Module["_tp_web_open_replay"](page, p, bytes.length);
            _free(p);
        });
    });
});
// clang-format on

// The product's name, which the page's console lines begin with.
// clang-format off
EM_JS(void, tp_web_set_name, (const char* name), { Module["tpName"] = UTF8ToString(name); });
// clang-format on

// A test asks for a pinned clock before the page starts (window.__tpPinClock),
// so that not even the first frames step on their own.
// clang-format off
EM_JS(int, tp_web_pinned_at_start, (), { return typeof window !== "undefined" && window["__tpPinClock"] ? 1 : 0; });
// clang-format on

// clang-format off
EM_JS(void, tp_web_scale, (float ratio, float device, const char* reason), {
    var s = Module["tpStatus"] || (Module["tpStatus"] = {});
    s["pixelRatio"] = ratio;
    s["deviceRatio"] = device;
    s["scaleReason"] = UTF8ToString(reason);
});
// clang-format on

// The replay being played or just played, for the page's tests.
// clang-format off
EM_JS(void, tp_web_replay_status, (int playing, int done, int offering, int step, int steps, int checks, const char* result, const char* error), {
    Module["tpReplay"] = {"playing": !!playing, "done": !!done, "offering": !!offering, "step": step, "steps": steps,
                          "checks": checks, "result": UTF8ToString(result), "error": UTF8ToString(error)};
});
// clang-format on

void Report(Page& page) {
    const Engine::Session& s = page.session;
    if (s.Replaying() || s.ReplayDone() || s.OfferingLevel())
        tp_web_replay_status(s.Replaying(), s.ReplayDone(), s.OfferingLevel(), static_cast<int>(s.ReplayStep()),
                             static_cast<int>(page.replaySteps), s.ReplayChecksMatched(),
                             Engine::Replay::Describe(s.ReplayResult()).c_str(), s.ReplayError().c_str());
    const Engine::HostInput& input = page.session.Input();
    const Engine::ScreenScale& screen = page.session.Screen();
    tp_web_status(static_cast<int>(page.session.FramesShown()), static_cast<int>(page.session.Steps()),
                  screen.SurfaceWidth(), screen.SurfaceHeight(), input.Presses(), input.LastPoint().x,
                  input.LastPoint().y, page.session.GetWorld().Input().pointerHeld ? 1 : 0,
                  page.session.Paused() ? 1 : 0);
}

// The phone's safe area: what a notch, a rounded corner or a system bar
// covers, as CSS's env(safe-area-inset-*) says (the page asks for them with
// viewport-fit=cover). A hidden probe element is padded by them and read
// only when the viewport changes, not every frame. A test can stand in for a
// notch with the custom properties --tp-safe-top (-right, -bottom, -left).
// clang-format off
EM_JS(void, tp_web_install_safe_area, (), {
    var probe = document.createElement("div");
    probe.setAttribute("aria-hidden", "true");
    var side = function(name) { return "var(--tp-safe-" + name + ", env(safe-area-inset-" + name + ", 0px))"; };
    probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
        "padding:" + side("top") + " " + side("right") + " " + side("bottom") + " " + side("left");
    document.body.appendChild(probe);
    var read = function() {
        var s = getComputedStyle(probe);
        Module["tpSafeArea"] = {"top": parseFloat(s.paddingTop) || 0, "right": parseFloat(s.paddingRight) || 0,
                                "bottom": parseFloat(s.paddingBottom) || 0, "left": parseFloat(s.paddingLeft) || 0};
    };
    read();
    window.addEventListener("resize", read);
    window.addEventListener("orientationchange", read);
    if (window.visualViewport) window.visualViewport.addEventListener("resize", read);
});
// clang-format on

// The safe area's insets from the canvas's own edges, in CSS pixels, into
// out (left, bottom, right, top): the canvas may stand in a column narrower
// than the viewport, whose side insets then cover less of it or none.
// clang-format off
EM_JS(void, tp_web_safe_insets, (const char* selector, float* out), {
    var a = Module["tpSafeArea"] || {"top": 0, "right": 0, "bottom": 0, "left": 0};
    var canvas = document.querySelector(UTF8ToString(selector));
    var r = canvas ? canvas.getBoundingClientRect() : {"left": 0, "top": 0, "right": innerWidth, "bottom": innerHeight};
    HEAPF32[out >> 2] = Math.max(0, a["left"] - r.left);
    HEAPF32[(out >> 2) + 1] = Math.max(0, a["bottom"] - (innerHeight - r.bottom));
    HEAPF32[(out >> 2) + 2] = Math.max(0, a["right"] - (innerWidth - r.right));
    HEAPF32[(out >> 2) + 3] = Math.max(0, a["top"] - r.top);
});
// clang-format on

// The canvas's CSS size times the drawing scale; the drawing buffer follows it.
void FitCanvas(Page& page) {
    Engine::Session& session = page.session;
    double device = emscripten_get_device_pixel_ratio();
    if (device != page.deviceRatio) {
        // Another screen, or the page zoomed: measure afresh from its ratio.
        page.deviceRatio = device;
        page.scale.SetDevice(device);
        tp_web_scale(page.scale.Ratio(), page.scale.Device(), "");
    }
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    double ratio = page.scale.Ratio();
    int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    int current[2] = {0, 0};
    emscripten_get_canvas_element_size(kCanvas, &current[0], &current[1]);
    if (current[0] != width || current[1] != height) emscripten_set_canvas_element_size(kCanvas, width, height);
    session.SetSurface(width, height);
    float css[4] = {0, 0, 0, 0};
    tp_web_safe_insets(kCanvas, css);
    float k = cssWidth > 0 ? static_cast<float>(width / cssWidth) : 1.0f;
    Engine::World::Insets insets{css[0] * k, css[1] * k, css[2] * k, css[3] * k};
    if (insets.left != page.insets.left || insets.bottom != page.insets.bottom || insets.right != page.insets.right ||
        insets.top != page.insets.top) {
        page.insets = insets;
        session.SetSafeAreaInsets(insets);
    }
}

void Frame(void* arg) {
    Page& page = *static_cast<Page*>(arg);
    try {
        double now = emscripten_get_now() / 1000.0;
        // A paused game draws nothing that needs to keep time; an animation
        // frame that drew nothing (the start's own work) is not a frame that
        // missed its time either.
        bool counted = page.lastFrame >= 0 && page.lastDrew && !page.session.Paused();
        if (counted && page.scale.Frame(now - page.lastFrame)) {
            Platform::Log::Info("drawing resolution: " + page.scale.Reason());
            tp_web_scale(page.scale.Ratio(), page.scale.Device(), page.scale.Reason().c_str());
        }
        page.lastFrame = now;
        long frame = page.framesRun++;
        long drawnBefore = page.framesDrawn;
        // After the first picture: the renderer's programs drawn once each,
        // out of sight, sent before this frame's own work so that the GPU
        // process prepares them meanwhile, not in the level's first picture.
        if (frame >= 1 && !page.host.contextLost) page.host.renderer->WarmUp(kWarmPiecesPerFrame);
        if (frame == 1) {
            // The start's work that the first picture need not wait for, in
            // an animation frame of its own between the first picture and
            // the first level: the content's fingerprint, which the level's
            // recording carries. Nothing steps meanwhile, and the next frame
            // makes up the time (the game's state moves by steps alone).
            page.session.ContentHash();
        } else if (page.host.held && !page.host.contextLost &&
                   (page.rehearse || (page.warmWaits < kMostWarmWaits && page.host.renderer->Preparing()))) {
            // A scene was built in the last frame. Its first picture is
            // drawn out of sight in this one (Renderer::Rehearse) and shown
            // once the GPU process has prepared what it needs: drawing it
            // before would keep the page waiting until that is done. Nothing
            // steps meanwhile; the frame after makes up the time.
            if (page.rehearse) {
                const Engine::ScreenScale& screen = page.session.Screen();
                page.host.renderer->Rehearse(page.session.GetWorld(), screen.SurfaceWidth(), screen.SurfaceHeight());
                page.rehearse = false;
            }
            ++page.warmWaits;
        } else {
            FitCanvas(page);
            page.host.holdLoads = frame > 0;
            page.host.sceneBefore = page.session.GetWorld().ActiveSceneIndex();
            page.host.held = false;
            page.host.paused = page.session.Paused();
            page.session.Frame(now);
            if (page.host.held) {
                page.rehearse = true;
                page.warmWaits = 0;
            }
            if (!page.host.held && !page.host.contextLost) ++page.framesDrawn;
            // The sound is made once the first level has been shown: the
            // boot screen and the level's first picture do not wait for it.
            if (page.framesDrawn > 2) AudioFrame(page.session);
        }
        page.lastDrew = page.framesDrawn > drawnBefore;
    } catch (const std::exception& e) {
        // The world guards every hook; this is something outside them.
        Platform::Log::Error(std::string("frame ") + std::to_string(page.session.FramesShown()) + ": " + e.what());
    }
    Report(page);
}

bool CreateContext(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // The renderer uses WebGL2's core alone. emscripten would otherwise ask
    // the browser for each of its thirty-odd extensions, one round trip to
    // the GPU process apiece: some 50 ms of the page's start.
    attributes.enableExtensionsByDefault = EM_FALSE;
    // The renderer draws into its own multisampled frame buffer and copies
    // the result: the page's buffer needs no depth, stencil or antialiasing.
    // It has alpha so that its pixels are laid out as the frame's (RGBA), the
    // one layout a multisampled frame can be resolved into in a single copy;
    // the frame is opaque, so nothing of the page shows through.
    attributes.alpha = true;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        error = "this browser cannot draw with WebGL2";
        return false;
    }
    emscripten_webgl_make_context_current(context);
    return GlRender::Load(GlLoader, error);
}

// A phone may take the GPU away (another app, a driver reset): the game goes
// on undrawn until the browser gives a context back, which then gets a new
// renderer (the old one's objects went with the old context).
EM_BOOL OnContextLost(int, const void*, void* arg) {
    static_cast<Page*>(arg)->host.contextLost = true;
    Platform::Log::Warning("the WebGL context was lost; drawing resumes when the browser restores it");
    return EM_TRUE;  // prevents the default, which would rule out a restore
}

EM_BOOL OnContextRestored(int, const void*, void* arg) {
    PageHost& host = static_cast<Page*>(arg)->host;
    std::string error;
    auto renderer = std::make_unique<GlRender::Renderer>();
    if (!GlRender::Load(GlLoader, error) || !renderer->Init(kFontPath, error)) {
        ShowFailure("The game cannot draw again after losing its WebGL context: " + error + ".");
        return EM_TRUE;
    }
    host.renderer = std::move(renderer);
    host.contextLost = false;
    Platform::Log::Info("the WebGL context was restored");
    return EM_TRUE;
}

}  // namespace

int Run(const Engine::StartOptions& options) {
    tp_web_set_name(std::string(Engine::ProductName()).c_str());
    // The page's game lives until the page goes: the browser's loop and the
    // listeners hold this pointer, and nothing ever ends it.
    auto* page = new Page;

    std::string error;
    if (!CreateContext(error)) {
        ShowFailure("The game cannot start: " + error + ".");
        return 1;
    }
    // The programs are linked by the GPU process while the session starts;
    // taken (Finish) only after it, so that nothing waits for them before.
    page->host.renderer->Start(kFontPath);
    auto version = [](GLenum name) {
        const GLubyte* s = GlRender::gl.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    Platform::Log::Info(version(GL_VERSION) + " (" + version(GL_RENDERER) + ")");
    emscripten_set_webglcontextlost_callback(kCanvas, page, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, page, EM_TRUE, OnContextRestored);

    // The sounds' definitions are read with the output, after the first
    // frames (web_audio.h).
    Engine::StartOptions start = options;
    start.loadSounds = false;
    if (!page->session.Start(start, error) || !page->host.renderer->Finish(error)) {
        ShowFailure("The game cannot start: " + error + ".");
        return 1;
    }
    InstallAudio();
    tp_web_install_safe_area();
    FitCanvas(*page);
    InstallInput(kCanvas, page->session);
    tp_web_install_hooks(kCanvas, page);
    page->session.PinClock(tp_web_pinned_at_start() != 0);
    // A link to a replay plays it first, then offers its level; a link that
    // cannot be played says why and the game starts as without it.
    page->session.SetOfferLevelAfterReplay(true);
    std::string bytes;
    bool linked = false;
    if (auto error = ReplayFromLink(bytes, linked)) {
        Platform::Log::Warning("the replay link cannot be played: " + *error);
        Notice("This replay link cannot be played: " + *error);
    } else if (linked) {
        PlayReplay(*page, bytes);
    }
    // The run event, and level 0 unless a replay asked for its own.
    page->session.Play(0);
    // 0: the browser's animation frames set the pace. Never returns.
    emscripten_set_main_loop_arg(Frame, page, 0, 1);
    return 0;
}

}  // namespace WebBackend

// The test hooks' way in (web_host.h).
extern "C" {

// The centre of an active user-interface element, in drawing-buffer pixels
// from the top-left; 0 when there is none.
EMSCRIPTEN_KEEPALIVE int tp_web_element_centre(void* arg, const char* path, float* xy) {
    if (!arg || !path || !xy) return 0;
    auto& page = *static_cast<WebBackend::Page*>(arg);
    std::optional<Platform::Vector2> centre = Engine::ElementCentre(path);
    if (!centre) return 0;
    Platform::Vector2 at = page.session.Screen().ToSurface(*centre);
    xy[0] = at.x;
    xy[1] = at.y;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int tp_web_play_replay(void* arg, const char* text) {
    if (!arg || !text) return 0;
    auto& page = *static_cast<WebBackend::Page*>(arg);
    std::string bytes;
    if (auto error = Engine::Replay::FromLinkText(text, bytes)) {
        WebBackend::Notice("This replay link cannot be played: " + *error);
        return 0;
    }
    return WebBackend::PlayReplay(page, bytes) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tp_web_open_replay(void* arg, const unsigned char* data, int size) {
    if (!arg || !data || size < 0) return;
    WebBackend::PlayReplay(*static_cast<WebBackend::Page*>(arg),
                           std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)));
}

// The run being played as a link's text, on the heap (the caller frees it).
EMSCRIPTEN_KEEPALIVE char* tp_web_recording(void* arg) {
    std::string text = arg ? Engine::Replay::ToLinkText(static_cast<WebBackend::Page*>(arg)->session.RunSoFar()) : "";
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

EMSCRIPTEN_KEEPALIVE void tp_web_pin_clock(void* arg, int on) {
    if (arg) static_cast<WebBackend::Page*>(arg)->session.PinClock(on != 0);
}

EMSCRIPTEN_KEEPALIVE int tp_web_step(void* arg, int steps) {
    if (!arg || steps <= 0) return 0;
    auto& page = *static_cast<WebBackend::Page*>(arg);
    int ran = 0;
    try {
        ran = page.session.Advance(steps);
        page.host.AfterFrame();
    } catch (const std::exception& e) {
        Platform::Log::Error(std::string("step ") + std::to_string(page.session.Steps()) + ": " + e.what());
    }
    WebBackend::Report(page);
    return ran;
}
}
