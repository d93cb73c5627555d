#include "engine/state.h"

#include <atomic>
#include <cassert>
#include <cstddef>

namespace Engine {
namespace {

std::atomic<State*> g_current{nullptr};

State& ProcessState() {
    // The process's own, for code that runs without a session; never
    // destroyed, so nothing at exit depends on the order statics go in.
    static State* state = new State;
    return *state;
}

}  // namespace

State::State() {
    _previous = g_current.load();
    if (_previous) {
        urlOpener = _previous->urlOpener;
        hapticPlayer = _previous->hapticPlayer;
    }
    g_current.store(this);
}

State::~State() {
    if (g_current.load() == this) {
        g_current.store(_previous);
        return;
    }
    // Gone before a later one (a session replaced by the next, made first):
    // the later ones now follow the one before this.
    for (State* s = g_current.load(); s; s = s->_previous)
        if (s->_previous == this) {
            s->_previous = _previous;
            return;
        }
}

State& State::Current() {
    State* current = g_current.load();
    return current ? *current : ProcessState();
}

void State::Reset() {
    for (auto& part : _parts) part.reset();
}

std::size_t State::NextSlot() {
    static std::atomic<std::size_t> next{0};
    std::size_t slot = next.fetch_add(1);
    assert(slot < kMostParts && "more parts of the engine's state than State::kMostParts");
    return slot;
}

}  // namespace Engine
