#pragma once
// A text label showing the coin balance, written once in the start phase; a
// display that must follow the balance is refreshed by its owner.
#include "composition/InjectedMono.h"
#include "flow/MoneySystem.h"
#include "platform/ui.h"

namespace Template::Scripts::UI::Helpers {

class MoneyText : public DI::InjectedMono {
public:
    void OnSyncStart() override;

    static void Describe(Platform::ClassBuilder<MoneyText>& c);

private:
    Platform::Ref<Monetization::MoneySystem> _money;
    // The label on this component's own object.
    Platform::Ref<Platform::Text> _text;
};

}  // namespace Template::Scripts::UI::Helpers
