#pragma once
// The desktop window: GLFW with an OpenGL ES 3.0 context. It drives the same
// frame loop as the headless runner (Headless::Runner::Step), with the real
// frame time clamped to kLongestFrame, the mouse as the primary pointer and
// the keyboard as Platform::Key input, and draws every frame through the
// shared renderer.
//
// Supports: window resizes (the screen size and the user-interface layout
// follow the framebuffer), high-density screens (pointer positions are
// framebuffer pixels), a frame-rate cap (the game's target frame rate, else
// 60), scripted input and a bot on top of the mouse.
// Does not support: touch, more than one pointer, text entry, full screen.
#include <memory>
#include <string>

#include "backends/gl/renderer.h"
#include "backends/headless/runner.h"

struct GLFWwindow;

namespace GlBackend {

class Window {
public:
    // Longest frame time handed to the game, so a stall does not make the
    // tube jump.
    static constexpr float kLongestFrame = 1.0f / 20.0f;

    struct Loop {
        // Frames stop after this many (negative: until the window closes).
        long maxFrames = -1;
        // Step the fixed frame time of the runner instead of the real one,
        // so a scripted run replays as it does headless.
        bool fixedClock = false;
        // Input of the run's own (a bot), applied after the mouse and keys.
        Headless::Runner::InputSource extra;
    };

    // Why no window can be opened here (no display named in the
    // environment), or empty when one may be.
    static std::string Unavailable();
    // Opens a window of about width x height pixels (smaller when the screen
    // is), titled title; nullptr with a message on failure.
    static std::unique_ptr<Window> Open(int width, int height, const std::string& title, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Runs init, then frames until the window closes, a callback says stop
    // or maxFrames have run, then shutdown. Returns the frames run.
    long Run(Headless::Runner& runner, const Headless::Runner::Callbacks& callbacks, const Loop& loop);

    GlRender::Renderer& GetRenderer() { return _renderer; }

private:
    struct Event;
    struct Queue;
    Window();
    void ApplyEvents(Engine::InputEvents& input);
    static void OnMouseButton(GLFWwindow* w, int button, int action, int mods);
    static void OnCursor(GLFWwindow* w, double x, double y);
    static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    Platform::Vector2 ToPlatform(double x, double y) const;

    GLFWwindow* _window = nullptr;
    GlRender::Renderer _renderer;
    std::unique_ptr<Queue> _queue;
};

}  // namespace GlBackend
