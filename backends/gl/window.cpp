/*
 * Opens a GLFW window with an OpenGL ES 3.0 context and runs the game's frames in it. GLFW calls
 * the static callbacks, which only queue events; the input source that Run gives the runner moves
 * them from the queue into the game's input, holding some for a later frame. Each frame polls,
 * steps the runner, draws, presents and then waits out the frame period. The context has to be
 * current before the GL functions load, and the renderer is built after that.
 */
#include "backends/gl/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "backends/gl/font.h"
#include "backends/gl/gl_functions.h"
#include "engine/world.h"
#include "platform/log.h"

namespace GlBackend {
namespace {

std::string& LastGlfwError() {
    static std::string text;
    return text;
}

// GLFW doesn't promise that the description outlives the callback, so it is copied into the stored
// text. Each error replaces the one before.
void OnGlfwError(int code, const char* description) {
    LastGlfwError() = std::string(description ? description : "unknown error") + " (GLFW error " + std::to_string(code) + ")";
}

// Needs a current context, so Open makes the context current before it calls Load.
void* GlfwLoader(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

Platform::Key KeyOf(int key) {
    switch (key) {
        case GLFW_KEY_W: return Platform::Key::W;
        case GLFW_KEY_A: return Platform::Key::A;
        case GLFW_KEY_S: return Platform::Key::S;
        case GLFW_KEY_D: return Platform::Key::D;
        case GLFW_KEY_SPACE: return Platform::Key::Space;
        case GLFW_KEY_ESCAPE: return Platform::Key::Escape;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return Platform::Key::Enter;
        case GLFW_KEY_LEFT: return Platform::Key::Left;
        case GLFW_KEY_RIGHT: return Platform::Key::Right;
        case GLFW_KEY_UP: return Platform::Key::Up;
        case GLFW_KEY_DOWN: return Platform::Key::Down;
        default: return Platform::Key::None;
    }
}

// A variable set to an empty string counts as not set.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

// Pointer events leave key at its zero value and key events leave point at zero; kind tells which
// one counts.
struct Window::Event {
    enum Kind : std::uint8_t { Down, Move, Up, KeyDown, KeyUp } kind;
    Platform::Vector2 point;
    Platform::Key key;
};

// Events since the last frame, in order; the storage is reused.
struct Window::Queue {
    std::vector<Event> events;
    // Events from here to the end still wait. It is above zero only while some do, since
    // ApplyEvents resets it when the queue runs empty.
    std::size_t next = 0;
};

Window::Window() : _queue(std::make_unique<Queue>()) { _queue->events.reserve(256); }

std::string Window::Unavailable() {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return {};
}

std::unique_ptr<Window> Window::Open(int width, int height, const std::string& title, std::string& error) {
    // Set before glfwInit so that a failed start also has a message to report.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        error = "cannot start GLFW: " + LastGlfwError();
        return nullptr;
    }
    // A portrait window taller than the screen is shrunk to fit it, keeping
    // its shape.
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        int x, y, w, h;
        glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
        // Leaves 5% of the work area's width and 8% of its height free, and never enlarges. With a
        // 1920x1080 work area, a 1080x1920 request gets min(1, 1.69, 0.5175) = 0.5175 and opens as
        // 558x993.
        double fit = std::min({1.0, w > 0 ? 0.95 * w / width : 1.0, h > 0 ? 0.92 * h / height : 1.0});
        width = std::max(1, static_cast<int>(width * fit));
        height = std::max(1, static_cast<int>(height * fit));
    }
    // Hints apply to windows created after them, so they come before glfwCreateWindow.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // The constructor is private, out of reach of std::make_unique. From here on, an early return
    // also runs the destructor, which shuts GLFW down.
    std::unique_ptr<Window> window(new Window);
    window->_window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window->_window) {
        error = "cannot open an OpenGL ES 3.0 window: " + LastGlfwError();
        return nullptr;
    }
    glfwMakeContextCurrent(window->_window);
    glfwSwapInterval(1);
    if (!GlRender::Load(GlfwLoader, error)) return nullptr;
    if (!window->_renderer.Init(GlRender::kDefaultFontPath, error)) return nullptr;
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window->_window, &fw, &fh);
    auto text = [](GLenum name) {
        const GLubyte* s = GlRender::gl.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    Platform::Log::Info("window of " + std::to_string(fw) + "x" + std::to_string(fh) + " pixels, " + text(GL_VERSION) +
                        " (" + text(GL_RENDERER) + ")");
    // The callbacks find their Window through this pointer, so it is set before they are. It stays
    // valid when the unique_ptr is handed on, because the object itself doesn't move.
    glfwSetWindowUserPointer(window->_window, window.get());
    glfwSetMouseButtonCallback(window->_window, OnMouseButton);
    glfwSetCursorPosCallback(window->_window, OnCursor);
    glfwSetKeyCallback(window->_window, OnKey);
    return window;
}

// The order matters: GL objects are freed while their context is current, then the window goes,
// then GLFW. The renderer's own destructor runs only after this body, when the context is gone.
Window::~Window() {
    if (_window) {
        glfwMakeContextCurrent(_window);
        _renderer.Release();
        glfwDestroyWindow(_window);
    }
    glfwTerminate();
}

// Cursor positions count in window units from the top-left; the game's
// pointer counts framebuffer pixels from the bottom-left.
Platform::Vector2 Window::ToPlatform(double x, double y) const {
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(_window, &ww, &wh);
    glfwGetFramebufferSize(_window, &fw, &fh);
    // For an 800x600 window with a 1600x1200 framebuffer both scales are 2, so the cursor at (100,
    // 50) becomes (200, 1200 - 100) = (200, 1100).
    double sx = ww > 0 ? static_cast<double>(fw) / ww : 1.0, sy = wh > 0 ? static_cast<double>(fh) / wh : 1.0;
    return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
}

void Window::OnMouseButton(GLFWwindow* w, int button, int action, int mods) {
    if (button != GLFW_MOUSE_BUTTON_LEFT || (action != GLFW_PRESS && action != GLFW_RELEASE)) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    double x, y;
    // The button callback carries no position, so the cursor is asked for it.
    glfwGetCursorPos(w, &x, &y);
    self->_queue->events.push_back({action == GLFW_PRESS ? Event::Down : Event::Up, self->ToPlatform(x, y), {}});
}

void Window::OnCursor(GLFWwindow* w, double x, double y) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    // Only a last event that is still waiting may be overwritten. A move after a press or release
    // gets its own entry, so the point of the press stays as it was.
    auto& events = self->_queue->events;
    // Several moves in a row need only the last.
    if (events.size() > self->_queue->next && events.back().kind == Event::Move)
        events.back().point = self->ToPlatform(x, y);
    else
        events.push_back({Event::Move, self->ToPlatform(x, y), {}});
}

void Window::OnKey(GLFWwindow* w, int key, int scancode, int action, int mods) {
    // A held key gives one KeyDown, however long it repeats.
    if (action == GLFW_REPEAT) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (key == GLFW_KEY_Q && (mods & GLFW_MOD_CONTROL) && action == GLFW_PRESS) {
        glfwSetWindowShouldClose(w, GLFW_TRUE);
        return;
    }
    Platform::Key k = KeyOf(key);
    if (k == Platform::Key::None) return;
    self->_queue->events.push_back({action == GLFW_PRESS ? Event::KeyDown : Event::KeyUp, {}, k});
}

// As the script does: a press and a release never land in the same frame,
// so the game sees both; what cannot go now waits for the next frame.
void Window::ApplyEvents(Engine::InputEvents& input) {
    // Stopping at the first event that can't go holds back all later ones too, which keeps their
    // order. With Space down, Space up, W down queued, one frame gets Space down and the next gets
    // Space up and W down. This counts on the went-down and went-up flags being cleared between
    // frames.
    Queue& q = *_queue;
    for (; q.next < q.events.size(); ++q.next) {
        const Event& e = q.events[q.next];
        auto key = static_cast<std::size_t>(e.key);
        if (e.kind == Event::Down) {
            if (input.pointerWentUp) break;
            input.pointer = e.point;
            input.pointerHeld = true;
            input.pointerWentDown = true;
        } else if (e.kind == Event::Up) {
            if (input.pointerWentDown) break;
            input.pointer = e.point;
            input.pointerHeld = false;
            input.pointerWentUp = true;
        } else if (e.kind == Event::Move) {
            input.pointer = e.point;
        } else if (e.kind == Event::KeyDown) {
            if (input.keysWentUp[key]) break;
            input.keys[key] = true;
            input.keysWentDown[key] = true;
        } else {
            if (input.keysWentDown[key]) break;
            input.keys[key] = false;
            input.keysWentUp[key] = true;
        }
    }
    // Emptied only once all events are applied; clear keeps the storage for the next ones.
    if (q.next == q.events.size()) {
        q.events.clear();
        q.next = 0;
    }
}

long Window::Run(Headless::Runner& runner, const Headless::Runner::Callbacks& callbacks, const Loop& loop) {
    using Clock = std::chrono::steady_clock;
    // The extra source runs after the window's events, so it sees their result and can override
    // it. The lambda holds this, which is why Run removes it before returning.
    runner.SetInputSource([this, extra = loop.extra](Engine::InputEvents& input) {
        ApplyEvents(input);
        if (extra) extra(input);
    });
    int width = 0, height = 0;
    glfwGetFramebufferSize(_window, &width, &height);
    // Set before init, so that init already finds the real screen size.
    runner.SetScreenSize(std::max(width, 1), std::max(height, 1));
    // When init returns false no frame runs, but shutdown is still called.
    bool go = !callbacks.init || callbacks.init(runner);
    long frames = 0;
    Clock::time_point last = Clock::now();
    float frameTime = runner.FrameTime();
    while (go && !glfwWindowShouldClose(_window) && (loop.maxFrames < 0 || frames < loop.maxFrames)) {
        glfwPollEvents();
        glfwGetFramebufferSize(_window, &width, &height);
        if (width <= 0 || height <= 0) {
            // Minimised: nothing to draw and no time passes for the game.
            glfwWaitEventsTimeout(0.1);
            last = Clock::now();
            continue;
        }
        runner.SetScreenSize(width, height);
        Clock::time_point now = Clock::now();
        float real = std::chrono::duration<float>(now - last).count();
        last = now;
        // The first frame has no earlier one to measure from and takes the runner's own frame
        // time. Later ones are clamped: a stall of 0.2 s reaches the game as 0.05 s, and the lower
        // bound keeps the step above zero.
        if (!loop.fixedClock) runner.SetFrameTime(std::clamp(frames == 0 ? frameTime : real, 1e-4f, kLongestFrame));
        runner.Step();
        ++frames;
        // A stop takes effect after this frame has been drawn and shown.
        if (callbacks.frame && !callbacks.frame(runner)) go = false;
        _renderer.Render(runner.GetWorld(), width, height);
        _renderer.Present(width, height);
        glfwSwapBuffers(_window);
        // Swapping may not wait for the screen (a virtual display never
        // does): hold the frame rate to the game's target, else 60.
        int target = runner.GetWorld().TargetFrameRate();
        auto period = std::chrono::duration<double>(1.0 / (target > 0 ? target : 60));
        // Counted from the frame's start, so work is part of the period: at 60 frames a second, 10
        // ms of work leaves about 6.7 ms to sleep. A late frame doesn't sleep, and its delay isn't
        // made up later.
        auto deadline = now + std::chrono::duration_cast<Clock::duration>(period);
        if (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
    }
    if (callbacks.shutdown) callbacks.shutdown(runner);
    runner.SetInputSource({});
    return frames;
}

}  // namespace GlBackend
