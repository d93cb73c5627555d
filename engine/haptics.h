#pragma once
// The haptics package behind platform/haptics.h. Every pulse is counted (for
// tests), traced as {"event":"haptic","strength":"light"} and handed to the
// backend's player when one is installed (the web backend vibrates); without
// one a pulse is only counted and traced.
#include <functional>

#include "platform/haptics.h"

namespace Engine {

using HapticPlayer = std::function<void(Platform::HapticStrength)>;

// Replaces the player and returns the previous one; an empty one plays nothing.
HapticPlayer SetHapticPlayer(HapticPlayer player);

// "light", "medium" or "heavy".
const char* HapticStrengthName(Platform::HapticStrength strength);

// Pulses since the last Reset, per strength.
class HapticLog {
public:
    static int Count(Platform::HapticStrength strength);
    static int Total();
    static void Reset();
};

}  // namespace Engine
