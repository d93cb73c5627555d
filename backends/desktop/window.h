#pragma once
// The desktop window: GLFW with an OpenGL ES 3.0 context, a host of the
// game's Session (engine/host.h). It feeds the session the real frame clock,
// the mouse as the primary pointer, the keyboard as Platform::Key input, its
// framebuffer size, and leaving and coming back (minimised or unfocused);
// the session steps the game at its fixed step and the window draws every
// displayed frame through the shared renderer.
//
// Supports: window resizes (the game's screen follows the framebuffer's
// shape), high-density screens (pointer positions are framebuffer pixels
// before the session scales them), a frame-rate cap (the game's target frame
// rate, else 60), pausing when minimised or when focus, once had, is lost
// (a window that never had focus plays).
// Does not support: touch, more than one pointer, text entry, full screen.
#include <memory>
#include <string>

#include "backends/render/renderer.h"
#include "engine/host.h"

struct GLFWwindow;

namespace GlBackend {

class Window {
public:
    // Why no window can be opened here (no display named in the
    // environment), or empty when one may be.
    static std::string Unavailable();
    // Opens a window of about width x height pixels (smaller when the screen
    // is), titled title; nullptr with a message on failure.
    static std::unique_ptr<Window> Open(int width, int height, const std::string& title, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Displays frames of the session until the window closes or the session
    // stops running. The host's Present should call Present below.
    void Run(Engine::Session& session);
    // Draws the world into the window's framebuffer (width x height pixels).
    void Present(Engine::World& world, int width, int height);
    // Ends Run after the frame being drawn, as closing the window does.
    void Close();

    GlRender::Renderer& GetRenderer() { return _renderer; }
    // What the focus callback does: gaining focus brings the player back;
    // losing it pauses the session, but only once the window has had focus.
    void FocusChanged(bool focused);
    bool HadFocus() const { return _hadFocus; }

private:
    Window() = default;
    static void OnMouseButton(GLFWwindow* w, int button, int action, int mods);
    static void OnCursor(GLFWwindow* w, double x, double y);
    static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
    static void OnFocus(GLFWwindow* w, int focused);
    static void OnIconify(GLFWwindow* w, int iconified);
    // Cursor position (window units) to framebuffer pixels from the top-left.
    void ToPixels(double& x, double& y) const;

    GLFWwindow* _window = nullptr;
    GlRender::Renderer _renderer;
    Engine::Session* _session = nullptr;
    bool _hadFocus = false;
};

}  // namespace GlBackend
