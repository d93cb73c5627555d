/*
 * Runs a session in a desktop window: input goes in through GLFW callbacks and frames come out
 * through the renderer. Open creates the window and its context, loads GL, prepares the renderer
 * and installs the callbacks, which find their Window through the GLFW user pointer. Run lends the
 * session to them through _session, so pointer and game keys outside Run are dropped. Each turn of
 * its loop polls events, passes on the size, steps the session and swaps the buffers.
 */
#include "backends/desktop/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "backends/render/font.h"
#include "backends/render/gl_functions.h"
#include "engine/world.h"
#include "platform/log.h"

namespace GlBackend {
namespace {

// GLFW hands its error text to a callback, so the latest message is kept here until Open puts it
// in its own error.
std::string& LastGlfwError() {
    static std::string text;
    return text;
}

void OnGlfwError(int code, const char* description) {
    LastGlfwError() =
        std::string(description ? description : "unknown error") + " (GLFW error " + std::to_string(code) + ")";
}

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

// A variable that is set but empty counts as unset.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

std::string Window::Unavailable() {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return {};
}

std::unique_ptr<Window> Window::Open(int width, int height, const std::string& title, std::string& error) {
    // GLFW allows this before glfwInit, so a failed start has a message too.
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
        // The smallest factor wins, and 1.0 keeps the window from growing. For 1080x1920 in a work
        // area of 1920x1080 the factors are 1.0, 1.69 and 0.5175, which gives 558x993. An area
        // reported as zero sets no limit in that direction.
        double fit = std::min({1.0, w > 0 ? 0.95 * w / width : 1.0, h > 0 ? 0.92 * h / height : 1.0});
        width = std::max(1, static_cast<int>(width * fit));
        height = std::max(1, static_cast<int>(height * fit));
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    std::unique_ptr<Window> window(new Window());
    window->_window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window->_window) {
        error = "cannot open an OpenGL ES 3.0 window: " + LastGlfwError();
        return nullptr;
    }
    // The swap interval, the function loading and the renderer's setup all act on the current
    // context, so this comes first.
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
    // Must be in place before the callbacks are set, as they reach the Window through it. It
    // points at the heap object, so handing the unique_ptr to the caller leaves it valid.
    glfwSetWindowUserPointer(window->_window, window.get());
    glfwSetMouseButtonCallback(window->_window, OnMouseButton);
    glfwSetCursorPosCallback(window->_window, OnCursor);
    glfwSetKeyCallback(window->_window, OnKey);
    glfwSetWindowFocusCallback(window->_window, OnFocus);
    glfwSetWindowIconifyCallback(window->_window, OnIconify);
    // The window may have gained focus while it was being created, before there was a callback to
    // see it.
    window->_hadFocus = glfwGetWindowAttrib(window->_window, GLFW_FOCUSED) == GLFW_TRUE;
    return window;
}

// The context is made current so that Release can free its GL objects while it still exists.
// glfwTerminate runs even when no window was created, which undoes glfwInit after a failed Open.
Window::~Window() {
    if (_window) {
        glfwMakeContextCurrent(_window);
        _renderer.Release();
        glfwDestroyWindow(_window);
    }
    glfwTerminate();
}

// Cursor positions count in window units from the top-left; the session
// takes framebuffer pixels from the top-left.
void Window::ToPixels(double& x, double& y) const {
    // The two sizes differ on high-density screens: with a window of 400x800 and a framebuffer of
    // 800x1600, (100, 50) becomes (200, 100). A window size of zero leaves the value as it is, to
    // avoid dividing by it.
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(_window, &ww, &wh);
    glfwGetFramebufferSize(_window, &fw, &fh);
    if (ww > 0) x *= static_cast<double>(fw) / ww;
    if (wh > 0) y *= static_cast<double>(fh) / wh;
}

void Window::OnMouseButton(GLFWwindow* w, int button, int action, int mods) {
    if (button != GLFW_MOUSE_BUTTON_LEFT || (action != GLFW_PRESS && action != GLFW_RELEASE)) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (!self->_session) return;
    double x, y;
    glfwGetCursorPos(w, &x, &y);
    self->ToPixels(x, y);
    if (action == GLFW_PRESS)
        self->_session->PointerDown(static_cast<float>(x), static_cast<float>(y));
    else
        self->_session->PointerUp(static_cast<float>(x), static_cast<float>(y));
}

void Window::OnCursor(GLFWwindow* w, double x, double y) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (!self->_session) return;
    self->ToPixels(x, y);
    self->_session->PointerMove(static_cast<float>(x), static_cast<float>(y));
}

void Window::OnKey(GLFWwindow* w, int key, int scancode, int action, int mods) {
    // A held key reaches the session as one press and one release.
    if (action == GLFW_REPEAT) return;
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (key == GLFW_KEY_Q && (mods & GLFW_MOD_CONTROL) && action == GLFW_PRESS) {
        glfwSetWindowShouldClose(w, GLFW_TRUE);
        return;
    }
    Platform::Key k = KeyOf(key);
    if (k == Platform::Key::None || !self->_session) return;
    self->_session->Key(k, action == GLFW_PRESS);
}

void Window::OnFocus(GLFWwindow* w, int focused) {
    static_cast<Window*>(glfwGetWindowUserPointer(w))->FocusChanged(focused == GLFW_TRUE);
}

void Window::FocusChanged(bool focused) {
    if (focused) {
        // Noted even without a session, so focus gained before Run still counts when it is lost
        // during Run.
        _hadFocus = true;
        if (_session) _session->Return();
        return;
    }
    // A display without a window manager (a virtual one, a kiosk, many
    // remote desktops) may never give the window focus: losing what it never
    // had is not the player leaving.
    if (_hadFocus && _session) _session->Leave();
}

// Minimised is out of sight, focus or not.
void Window::OnIconify(GLFWwindow* w, int iconified) {
    auto* self = static_cast<Window*>(glfwGetWindowUserPointer(w));
    if (!self->_session) return;
    if (iconified)
        self->_session->Leave();
    else
        self->_session->Return();
}

void Window::Present(Engine::World& world, int width, int height) {
    _renderer.Render(world, width, height);
    _renderer.Present(width, height);
}

// Only raises a flag, which Run tests at the top of its loop.
void Window::Close() { glfwSetWindowShouldClose(_window, GLFW_TRUE); }

void Window::Run(Engine::Session& session) {
    using Clock = std::chrono::steady_clock;
    _session = &session;
    int width = 0, height = 0;
    Clock::time_point start = Clock::now();
    while (session.Running() && !glfwWindowShouldClose(_window)) {
        glfwPollEvents();
        glfwGetFramebufferSize(_window, &width, &height);
        if (width <= 0 || height <= 0) {
            // Minimised: nothing to draw, and the session is paused.
            glfwWaitEventsTimeout(0.1);
            continue;
        }
        session.SetSurface(width, height);
        Clock::time_point now = Clock::now();
        // The session gets the seconds since Run began, not the length of this frame, and time
        // spent minimised is part of them.
        session.Frame(std::chrono::duration<double>(now - start).count());
        glfwSwapBuffers(_window);
        // Swapping may not wait for the screen (a virtual display never
        // does): hold the frame rate to the game's target, else 60.
        int target = session.GetWorld().TargetFrameRate();
        // The deadline counts from the start of the frame, so work and swap use up part of the
        // period: at 60 it is 16.7 ms, and after 10 ms of work about 6.7 ms are slept. A late
        // frame does not sleep at all.
        auto period = std::chrono::duration<double>(1.0 / (target > 0 ? target : 60));
        auto deadline = now + std::chrono::duration_cast<Clock::duration>(period);
        if (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
    }
    // Callbacks can still fire after Run and must not reach a session that may be gone by then.
    _session = nullptr;
}

}  // namespace GlBackend
