/*
 * Counts a pulse, traces it by name, then hands it to the player; the counters and the player both
 * live in the current State, so they go with it.
 */
#include "engine/haptics.h"

#include <array>
#include <utility>

#include "engine/state.h"
#include "platform/trace.h"

namespace Engine {
namespace {

// Main thread only, like every caller of the haptics package.
struct Pulses {
    std::array<int, 3> counts{};
};

std::array<int, 3>& Counts() { return State::Current().Get<Pulses>().counts; }

HapticPlayer& Player() { return State::Current().hapticPlayer; }

// A cast 7, or a negative value wrapped to a huge size_t, lands in slot 0, keeping the index
// inside the array.
std::size_t IndexOf(Platform::HapticStrength strength) {
    auto i = static_cast<std::size_t>(strength);
    return i < Counts().size() ? i : 0;
}

}  // namespace

HapticPlayer SetHapticPlayer(HapticPlayer player) { return std::exchange(Player(), std::move(player)); }

const char* HapticStrengthName(Platform::HapticStrength strength) {
    switch (strength) {
        case Platform::HapticStrength::Light: return "light";
        case Platform::HapticStrength::Medium: return "medium";
        case Platform::HapticStrength::Heavy: return "heavy";
    }
    // Reached only by a value that matches no enumerator.
    return "light";
}

int HapticLog::Count(Platform::HapticStrength strength) { return Counts()[IndexOf(strength)]; }

int HapticLog::Total() { return Counts()[0] + Counts()[1] + Counts()[2]; }

// Zeroes the counts alone; the installed player stays.
void HapticLog::Reset() { Counts() = {}; }

}  // namespace Engine

namespace Platform::Haptics {

void Impact(HapticStrength strength) {
    ++Engine::Counts()[Engine::IndexOf(strength)];
    const char* name = Engine::HapticStrengthName(strength);
    Trace::Emit("haptic", [name](Trace::Writer& w) { w.Field("strength", name); });
    // An empty std::function throws when called, hence the test.
    if (Engine::Player()) Engine::Player()(strength);
}

}  // namespace Platform::Haptics
