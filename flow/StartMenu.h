#pragma once
// The tap-to-start screen over the frozen level; announces the start of play.
#include "composition/InjectedMono.h"

namespace Template::Scripts::UI::StartMenu {

class StartMenu : public DI::InjectedMono {
public:
    struct OnStartLevel {
        static constexpr const char* SignalName = "StartMenu::OnStartLevel";
    };
};

}  // namespace Template::Scripts::UI::StartMenu
