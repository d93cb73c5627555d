#pragma once
// The engine's services that reach the page: log lines and the trace stream
// to the console, haptic pulses to navigator.vibrate, addresses to
// window.open.
//
// Console: errors as console.error, warnings as console.warn, other lines as
// console.log, each "[level] text"; trace events (scene loads, level phases,
// analytics, haptics, opened addresses) as console.info, one JSON object per
// line, which makes the console the event log of the web build.
#include <string_view>

#include "engine/host.h"
#include "platform/haptics.h"

namespace WebBackend {

// Vibration of a pulse, milliseconds.
int VibrationMs(Platform::HapticStrength strength);

// Whether the page hands the address to window.open: http and https only
// (the engine checks the same before any opener sees an address; checked
// again here, where the address leaves the game).
bool IsWebUrl(std::string_view url);

// The log and trace sinks, the haptic player and the URL opener the page
// lends the session (Engine::Host::Services).
Engine::HostServices PageServices();

// Shows a message on the page in place of the game (it cannot start).
void ShowFailure(std::string_view text);

}  // namespace WebBackend
