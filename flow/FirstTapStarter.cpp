/*
 * Polls the pointer every frame and latches on the first press, so one instance fires the start
 * signal once.
 */
#include "flow/FirstTapStarter.h"

#include "flow/StartMenu.h"
#include "platform/input.h"

namespace Template::Scripts::UI::StartMenu {

void FirstTapStarter::Update() {
    if (_fired || !Platform::Input::PointerDown()) return;
    _fired = true;
    _signalBus->Fire(StartMenu::OnStartLevel{});
}

}  // namespace Template::Scripts::UI::StartMenu
