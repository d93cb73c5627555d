#pragma once
// The level caption ("LEVEL 3"), written once in the start phase from the
// player's level number.
#include "composition/InjectedMono.h"
#include "platform/ui.h"

namespace Template::Scripts::UI::Helpers {

class LevelText : public DI::InjectedMono {
public:
    void OnSyncStart() override;

    static void Describe(Platform::ClassBuilder<LevelText>& c);

private:
    // Without the prefix the caption is the bare number.
    bool _usePrefix = true;
    // The label on this component's own object.
    Platform::Ref<Platform::Text> _text;
};

}  // namespace Template::Scripts::UI::Helpers
