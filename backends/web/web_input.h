#pragma once
// Touch, mouse and keyboard of the page, as the game's primary pointer and
// Platform::Key input.
//
// The page's listeners (installed by Install) queue events between frames;
// Apply hands them to the frame about to run. Positions are drawing-buffer
// pixels from the bottom-left corner, as the game counts them, whatever the
// canvas's CSS size and the device pixel ratio.
//
// A tap on a touch screen counts once: touch events are taken and their
// default (scrolling, zooming and the mouse events a browser makes up for a
// tap) is prevented; mouse events within a second after a touch are ignored
// as well. Only the first finger steers; others are ignored until it lifts.
// When the page loses focus a held pointer and held keys are released, so
// nothing stays pressed.
#include <cstdint>
#include <vector>

#include "engine/world.h"

namespace WebBackend {

class Input {
public:
    enum class Kind : std::uint8_t { Down, Move, Up, KeyDown, KeyUp };

    Input();
    // Adds the listeners to the canvas (CSS selector) and the window.
    static void Install(const char* canvasSelector);
    // The input of this backend's page; the listeners feed it.
    static Input& Page();

    void Push(Kind kind, float x, float y, Platform::Key key = Platform::Key::None);
    // Moves what is due into the coming frame's input. A press and a release
    // (of the pointer or one key) never land in one frame, so the game sees
    // both; what has to wait stays for the next frame.
    void Apply(Engine::InputEvents& input);
    std::size_t Pending() const { return _events.size() - _next; }
    // Presses received so far and where the pointer was last seen.
    int Presses() const { return _presses; }
    Platform::Vector2 LastPoint() const { return _last; }

private:
    struct Event {
        Kind kind;
        Platform::Vector2 point;
        Platform::Key key;
    };
    std::vector<Event> _events;
    std::size_t _next = 0;
    int _presses = 0;
    Platform::Vector2 _last{0, 0};
};

// The key of a small number the page's listener sends (KeyCodeOf in
// web_input.cpp lists them), or None.
Platform::Key KeyOfCode(int code);

}  // namespace WebBackend
