/*
 * Sends all three strengths through one helper, which keeps the check of the setting in a single
 * place.
 */
#include "flow/HapticHandler.h"

#include "flow/SettingsHandler.h"
#include "platform/haptics.h"

namespace {
// The setting is read per pulse, so a change applies from the next one.
void Pulse(Platform::HapticStrength strength) {
    if (Template::Scripts::Utils::SettingsTemplate::SettingsHandler::IsHaptic()) Platform::Haptics::Impact(strength);
}
}  // namespace

void HapticHandler::SmallHaptic() { Pulse(Platform::HapticStrength::Light); }
void HapticHandler::MediumHaptic() { Pulse(Platform::HapticStrength::Medium); }
void HapticHandler::HeavyHaptic() { Pulse(Platform::HapticStrength::Heavy); }
