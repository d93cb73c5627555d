// The game in a web page: WebAssembly drawing with WebGL2 into the page's
// canvas, one frame per animation frame of the browser.
//
// The same content, components and renderer as the desktop window; the
// differences are the page's: touch and mouse input (web_input.h), the
// preferences kept in localStorage (web_storage.h), vibration and window.open
// (web_services.h). The content and the font come in the package the page
// preloads (/content, /fonts).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>

#include "app/registration.h"
#include "backends/gl/gl_functions.h"
#include "backends/gl/renderer.h"
#include "backends/headless/runner.h"
#include "backends/web/web_gl.h"
#include "backends/web/web_input.h"
#include "backends/web/web_services.h"
#include "backends/web/web_storage.h"
#include "engine/content_loader.h"
#include "engine/preferences.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/trace.h"
#include "platform/ui.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kContentDir = "/content";
// The atlas baked at build time (font_bake), not the TrueType file.
constexpr const char* kFontPath = "/fonts/DejaVuSans-Bold.font";
constexpr const char* kDataDir = "/data";
constexpr const char* kPrefsFile = "/data/prefs.json";
constexpr const char* kPrefsKey = "toothpaste/prefs.json";
// Longest frame time handed to the game, so a stall (a hidden tab, a slow
// phone) does not make the tube jump.
constexpr float kLongestFrame = 1.0f / 20.0f;
// Drawing-buffer pixels per CSS pixel at most: a 3x phone screen gains
// little over 2x and costs more than twice the pixels.
constexpr double kMostPixelRatio = 2.0;

// What the page (and its test) can read: frames run, the drawing-buffer
// size, pointer presses received and the last pointer position (game pixels,
// bottom-left origin).
EM_JS(void, tp_web_frame_done, (int frames, int width, int height, int presses, float x, float y), {
    var s = Module["tpStatus"] || (Module["tpStatus"] = {});
    s.frames = frames;
    s.width = width;
    s.height = height;
    s.presses = presses;
    s.pointerX = x;
    s.pointerY = y;
    if (frames === 1) {
        var status = document.getElementById("status");
        if (status) status.style.display = "none";
    }
});

// Module.tpElementCentre(path): where the user-interface element at the
// object path (as the runner's tap-on names it) is, in the page's client
// coordinates, or null when it is not shown. For tests and the console.
EM_JS(void, tp_web_install_queries, (const char* selector), {
    var canvas = document.querySelector(UTF8ToString(selector));
    Module["tpElementCentre"] = function(path) {
        var n = lengthBytesUTF8(path) + 1;
        var text = _malloc(n);
        var out = _malloc(8);
        stringToUTF8(path, text, n);
        var found = Module["_tp_web_element_centre"](text, out);
        var x = HEAPF32[out >> 2], y = HEAPF32[(out >> 2) + 1];
        _free(text);
        _free(out);
        if (!found) return null;
        var r = canvas.getBoundingClientRect();
        return {x: r.left + x * r.width / canvas.width, y: r.top + (canvas.height - y) * r.height / canvas.height};
    };
});

void* GlLoader(const char* name) { return WebBackend::GlFunction(name); }

struct App {
    Headless::Runner runner;
    std::unique_ptr<Engine::JsonContent> content;
    // Made anew when the browser gives back a lost context.
    std::unique_ptr<GlRender::Renderer> renderer = std::make_unique<GlRender::Renderer>();
    bool contextLost = false;
    WebBackend::StorageMirror prefs{kPrefsKey, kPrefsFile};
    double lastMs = 0;
    long frames = 0;
    int width = 1, height = 1;
};

App* g_app = nullptr;

// The canvas's CSS size times the pixel ratio; the drawing buffer follows it.
void FitCanvas(int& width, int& height) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMostPixelRatio);
    width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    int current[2] = {0, 0};
    emscripten_get_canvas_element_size(kCanvas, &current[0], &current[1]);
    if (current[0] != width || current[1] != height) emscripten_set_canvas_element_size(kCanvas, width, height);
}

void Frame() {
    App& app = *g_app;
    try {
        double now = emscripten_get_now();
        float real = static_cast<float>((now - app.lastMs) / 1000.0);
        app.lastMs = now;
        FitCanvas(app.width, app.height);
        app.runner.SetScreenSize(app.width, app.height);
        app.runner.SetFrameTime(app.frames == 0 ? 1.0f / 60.0f : std::clamp(real, 1e-4f, kLongestFrame));
        app.runner.Step();
        ++app.frames;
        if (!app.contextLost) {
            app.renderer->Render(app.runner.GetWorld(), app.width, app.height);
            app.renderer->Present(app.width, app.height);
        }
        app.prefs.Poll();
    } catch (const std::exception& e) {
        // The world guards every hook; this is something outside them.
        Platform::Log::Error(std::string("frame ") + std::to_string(app.frames) + ": " + e.what());
    }
    const WebBackend::Input& input = WebBackend::Input::Page();
    tp_web_frame_done(static_cast<int>(app.frames), app.width, app.height, input.Presses(), input.LastPoint().x,
                      input.LastPoint().y);
}

bool CreateContext(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // The renderer draws into its own multisampled frame buffer and copies
    // the result: the page's buffer needs no depth, alpha or antialiasing.
    attributes.alpha = false;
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
EM_BOOL OnContextLost(int, const void*, void*) {
    g_app->contextLost = true;
    Platform::Log::Warning("the WebGL context was lost; drawing resumes when the browser restores it");
    return EM_TRUE;  // prevents the default, which would rule out a restore
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    App& app = *g_app;
    std::string error;
    auto renderer = std::make_unique<GlRender::Renderer>();
    if (!GlRender::Load(GlLoader, error) || !renderer->Init(kFontPath, error)) {
        WebBackend::ShowFailure("The game cannot draw again after losing its WebGL context: " + error + ".");
        return EM_TRUE;
    }
    app.renderer = std::move(renderer);
    app.contextLost = false;
    Platform::Log::Info("the WebGL context was restored");
    return EM_TRUE;
}

void OpenPreferences(App& app) {
    ::mkdir(kDataDir, 0755);
    bool restored = app.prefs.Restore();
    if (!Engine::Preferences::Open(kPrefsFile) && restored) app.prefs.KeepDamagedAside();
    app.prefs.Sync();
}

}  // namespace

// The centre of an active user-interface element's screen rectangle, in
// game pixels (bottom-left origin); 0 when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE int tp_web_element_centre(const char* path, float* xy) {
    if (!path || !xy || !g_app) return 0;
    Platform::GameObject* object = Platform::Scenes::Find(path);
    if (!object || !object->ActiveInHierarchy()) return 0;
    auto* rect = object->GetComponent<Platform::RectTransform>();
    if (!rect) return 0;
    Platform::Vector2 centre = rect->ScreenRectangle().Center();
    xy[0] = centre.x;
    xy[1] = centre.y;
    return 1;
}

int main() {
    WebBackend::InstallServices();
    g_app = new App;
    App& app = *g_app;

    std::string error;
    if (!CreateContext(error) || !app.renderer->Init(kFontPath, error)) {
        WebBackend::ShowFailure("The game cannot start: " + error + ".");
        return 1;
    }
    auto version = [](GLenum name) {
        const GLubyte* s = GlRender::gl.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    Platform::Log::Info(version(GL_VERSION) + " (" + version(GL_RENDERER) + ")");
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_TRUE, OnContextRestored);

    RegisterAllKinds();
    OpenPreferences(app);
    std::uint64_t seed = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    Platform::Random::Seed(seed);

    Engine::World& world = app.runner.GetWorld();
    app.content = std::make_unique<Engine::JsonContent>(kContentDir, world);
    world.SetContent(app.content.get());
    if (app.content->BuildList().empty() || world.ErrorCount() > 0) {
        WebBackend::ShowFailure("The game cannot start: its content has no usable build list.");
        return 1;
    }
    WebBackend::Input::Install(kCanvas);
    tp_web_install_queries(kCanvas);
    app.runner.SetInputSource([](Engine::InputEvents& input) { WebBackend::Input::Page().Apply(input); });
    Platform::Trace::Emit("run", [&](Platform::Trace::Writer& w) { w.Field("seed", std::to_string(seed)); });
    world.RequestLoad(0);
    app.lastMs = emscripten_get_now();
    // 0: the browser's animation frames set the pace. Never returns.
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}
