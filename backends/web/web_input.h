#pragma once
// Touch, mouse and keyboard of the page, and the page being left and come
// back to, fed to the game's Session (engine/host.h).
//
// Positions go to the session in drawing-buffer pixels from the canvas's
// top-left corner, whatever its CSS size and the device pixel ratio; the
// session turns them into the game's reference pixels.
//
// A tap on a touch screen counts once: touch events are taken and their
// default (scrolling, zooming and the mouse events a browser makes up for a
// tap) is prevented; mouse events within a second after a touch are ignored
// as well. Only the first finger steers; others are ignored until it lifts.
// When the page is hidden or loses focus the session pauses (it releases
// what is held); when it is shown and focused again the session knows the
// player is back.
#include "engine/host.h"
#include "platform/input.h"

namespace WebBackend {

// Adds the listeners to the canvas (CSS selector), the window and the
// document; they feed session, which must outlive the page.
void InstallInput(const char* canvasSelector, Engine::Session& session);

// The key of a small number the page's key listener sends (kKeys in
// web_input.cpp lists them), or None.
Platform::Key KeyOfCode(int code);

}  // namespace WebBackend
