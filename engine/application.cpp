// The pause state of platform/application.h. Process-wide, like the
// preferences: the host's Session sets it (Engine::SetPaused).
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/state.h"
#include "engine/world.h"
#include "platform/application.h"

namespace {

struct Listener {
    int id;
    Platform::Application::PauseListener call;
};

struct PauseState {
    bool paused = false;
    int nextId = 1;
    std::vector<Listener> listeners;
};

PauseState& Pause() { return Engine::State::Current().Get<PauseState>(); }

}  // namespace

namespace Platform::Application {

bool Paused() { return Pause().paused; }

int AddPauseListener(PauseListener listener) {
    PauseState& s = Pause();
    int id = s.nextId++;
    if (listener) s.listeners.push_back({id, std::move(listener)});
    return id;
}

void RemovePauseListener(int id) {
    auto& list = Pause().listeners;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id) {
            list.erase(it);
            return;
        }
}

}  // namespace Platform::Application

namespace Engine {

void SetPaused(bool paused) {
    PauseState& s = Pause();
    if (s.paused == paused) return;
    s.paused = paused;
    // A copy: a listener may add or remove listeners.
    std::vector<Listener> listeners = s.listeners;
    for (const Listener& l : listeners) {
        // A listener's fault is logged like a hook's; the others still hear.
        try {
            l.call(paused);
        } catch (...) {
            World::LogEscaped(std::current_exception(), nullptr, "a pause listener");
        }
    }
}

}  // namespace Engine
