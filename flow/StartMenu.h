#pragma once
// The tap-to-start screen over the frozen level; announces the start of play.
#include "composition/InjectedMono.h"
#include "platform/routine.h"

namespace Template::Scripts::UI::StartMenu {

class StartMenu : public DI::InjectedMono {
public:
    struct OnStartLevel {
        static constexpr const char* SignalName = "StartMenu::OnStartLevel";
    };

    // Shows the start screen one rendered frame later (time may be frozen).
    void Start() override;

    // Bound to the start screen's button: announces the start, then hides
    // the screen and this component's object for the rest of the scene.
    void OnClick();

    static void Describe(Platform::ClassBuilder<StartMenu>& c) {
        c.Base<DI::InjectedMono>();
        c.Field<&StartMenu::_view>("_view");
    }

private:
    Platform::Routine ShowView();

    Platform::Ref<Platform::GameObject> _view;
};

}  // namespace Template::Scripts::UI::StartMenu
