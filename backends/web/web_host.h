#pragma once
// The game in a web page: a host of the game's Session (engine/host.h) that
// draws with WebGL2 into the page's canvas, one displayed frame per
// animation frame of the browser.
//
// What it provides the session: the animation frames' clock, touch, mouse
// and keyboard (web_input.h), the canvas's size in drawing-buffer pixels,
// leaving and coming back (the page hidden or unfocused), the preferences
// kept in localStorage (web_storage.h), vibration and window.open
// (web_services.h). The content and the font come in the package the page
// preloads (/content, /fonts).
//
// For tests and the console the page's Module gets:
//   tpStatus                 displayed frames, steps, drawing-buffer size,
//                            presses, the last pointer position (game pixels,
//                            bottom-left origin), whether it is paused, and
//                            the drawing scale: pixelRatio (drawing-buffer
//                            pixels per CSS pixel), deviceRatio, and
//                            scaleReason, why it last changed ("" if never);
//   tpElementCentre(path)    where an element is, in client coordinates;
//   tpPinClock(on)           with on, animation frames draw but step nothing;
//   tpStep(n)                runs n fixed steps now (returns those run).
// A test pins the clock and steps: three seconds of play are 180 steps
// however long the machine takes over them.
#include "engine/host.h"

namespace WebBackend {

// Starts the game in the page and hands the page's loop to the browser;
// returns only when the game cannot start (after showing why on the page).
int Run(const Engine::StartOptions& options);

}  // namespace WebBackend
