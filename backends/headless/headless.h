#pragma once
// The headless backend: the game without a window, on the null host.
//
// Supports:
//   - the fixed step of the session (1/60 s), advanced by the caller, so a run
//     with a given seed and input replays exactly (NullHost);
//   - scripted input from a text file (InputScript, ScriptPlayer): the primary
//     pointer (down, move, up), the keys of Platform::Key, and taps on
//     user-interface elements;
//   - input of the run's own each step (Session::SetStepInput), for a bot that
//     plays through the same pointer events;
//   - any screen size, for pointer coordinates and Platform::Input::Screen*.
// Does not support:
//   - rendering: nothing is drawn and no frame is timed against a clock;
//   - more than one pointer (multi-touch) or text entry;
//   - real time: steps run as fast as they can.
#include "backends/headless/input_script.h"
#include "backends/headless/null_host.h"
#include "backends/headless/script_player.h"
