#include "flow/registration.h"

#include "flow/BootLoader.h"
#include "flow/FirstTapStarter.h"
#include "flow/SettingsHandler.h"
#include "flow/StartMenu.h"

namespace Template {

void RegisterFlowKinds() {
    Platform::Register<Scripts::BootLoader>("BootLoader");
    Platform::Register<Scripts::UI::StartMenu::FirstTapStarter>("FirstTapStarter");
    Platform::Register<Scripts::Utils::SettingsTemplate::SettingsHandler>("SettingsHandler");
}

}  // namespace Template
