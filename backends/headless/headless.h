#pragma once
// The headless backend: the game's frame loop without a window.
//
// Supports:
//   - a fixed frame time (1/60 s by default), so a run with a given seed and
//     input replays exactly;
//   - scripted input from a text file (InputScript): the primary pointer
//     (down, move, up), the keys of Platform::Key, and taps on user-interface
//     elements resolved by the app;
//   - input from the app itself each frame (Runner::SetInputSource), for a bot
//     that plays through the same pointer events;
//   - any screen size, for pointer coordinates and Platform::Input::Screen*;
//   - the callback-driven loop shape (init, frame, shutdown) of the tests.
// The runner program itself is a host of Engine::Session (engine/host.h),
// like the window and the browser; it replays scripts with ScriptPlayer.
// Does not support:
//   - rendering: nothing is drawn and no frame is timed against a clock;
//   - more than one pointer (multi-touch) or text entry;
//   - real time: frames run as fast as they can.
#include "backends/headless/input_script.h"
#include "backends/headless/runner.h"
