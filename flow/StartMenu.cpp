#include "flow/StartMenu.h"

namespace Template::Scripts::UI::StartMenu {

void StartMenu::Start() { StartRoutine(ShowView()); }

Platform::Routine StartMenu::ShowView() {
    co_await Platform::WaitForFrame{};
    _view->SetActive(true);
}

void StartMenu::OnClick() {
    _signalBus->Fire(OnStartLevel{});
    _view->SetActive(false);
    // The pending show (if the tap came first) goes with the object.
    GetGameObject().SetActive(false);
}

}  // namespace Template::Scripts::UI::StartMenu
