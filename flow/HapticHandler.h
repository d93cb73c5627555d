#pragma once
// Haptic pulses for gameplay, each played only while the player's setting
// allows it (SettingsHandler::IsHaptic).
class HapticHandler {
public:
    HapticHandler() = delete;

    // A tooth cleaned by paste.
    static void SmallHaptic();
    // A refill picked up.
    static void MediumHaptic();
    // A hole or a saw hit.
    static void HeavyHaptic();
};
