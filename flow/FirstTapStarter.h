#pragma once
// Stand-in for the start screen until screens exist: fires the start signal
// on the first press of the pointer.
#include "composition/InjectedMono.h"

namespace Template::Scripts::UI::StartMenu {

class FirstTapStarter : public DI::InjectedMono {
public:
    void Update() override;

    static void Describe(Platform::ClassBuilder<FirstTapStarter>& c) { c.Base<DI::InjectedMono>(); }

private:
    bool _fired = false;
};

}  // namespace Template::Scripts::UI::StartMenu
