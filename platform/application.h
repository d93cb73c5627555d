#pragma once
// The application around the game: whether it is paused because the player
// left (the page was hidden or lost focus, the window was minimised or lost
// focus). While paused no frame runs, so a service that must act on the
// edges (mute the sound, stop a timer) listens instead of polling.
#include <functional>

namespace Platform::Application {

bool Paused();

// Called with true when the game pauses and with false when it goes on,
// never twice in a row with the same value. Returns an id for
// RemovePauseListener. Listeners run on the main thread, between frames.
using PauseListener = std::function<void(bool paused)>;
int AddPauseListener(PauseListener listener);
void RemovePauseListener(int id);

}  // namespace Platform::Application
