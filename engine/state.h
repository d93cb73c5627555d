#pragma once
// The engine's state: what its services keep between frames and between
// scenes, in one object. The sound (its bank, output, music and mute), the
// preferences store, the addresses opened and the opener, the haptic pulses
// counted and the player, the SDK stand-ins' records and the event log, the
// pause listeners, the immediate-mode labels, the interface's selected
// object and the random sources.
//
// A session owns one (engine/host.h): made with it and gone with it, so a
// run starts from a fresh engine and leaves nothing behind it. Code that runs
// without a session (a unit test on a world of its own) uses the process's
// own state; Reset() makes the current state fresh in place, the one reset a
// test needs. A new state is current until it goes, then the one before it
// is current again; the host's address opener and haptic player carry over
// into it.
//
// Not in it, on purpose: the log and trace sinks (engine/log.h,
// engine/trace.h), which the save writer's thread reaches too and which the
// session installs and puts back itself (Engine::ServicesScope); the kind
// registry, which describes the code rather than a run; the generations of
// object references and of render lists, which must never repeat within a
// process; and scratch lists kept only to spare allocations.
#include <array>
#include <cstddef>
#include <memory>

#include "engine/browser.h"
#include "engine/haptics.h"

namespace Engine {

class State {
public:
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    static State& Current();
    // Every part back to how a fresh state has it; the opener and the player
    // stay.
    void Reset();

    // A service's part of the state, of a type private to the service, made
    // on first use. Main thread only.
    template <class T>
    T& Get() {
        std::unique_ptr<PartBase>& part = _parts[SlotOf<T>()];
        if (!part) part = std::make_unique<Part<T>>();
        return static_cast<Part<T>&>(*part).value;
    }

    UrlOpener urlOpener;
    HapticPlayer hapticPlayer;

private:
    struct PartBase {
        virtual ~PartBase() = default;
    };
    template <class T>
    struct Part final : PartBase {
        T value{};
    };
    static constexpr std::size_t kMostParts = 32;
    static std::size_t NextSlot();
    // One number per type of part, the same in every state.
    template <class T>
    static std::size_t SlotOf() {
        static const std::size_t slot = NextSlot();
        return slot;
    }

    std::array<std::unique_ptr<PartBase>, kMostParts> _parts;
    State* _previous = nullptr;
};

}  // namespace Engine
