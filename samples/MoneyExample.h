#pragma once
// Money sample: two buttons change the coin balance through the injected
// MoneySystem, and every frame the label shows the balance and the decrement
// button is pressable exactly when 20 coins can be taken.
#include "composition/InjectedMono.h"
#include "flow/MoneySystem.h"
#include "platform/ui.h"

namespace Template::Scripts::Samples {

class MoneyExample : public DI::InjectedMono {
public:
    Platform::Ref<Platform::Text> MoneyText;
    Platform::Ref<Platform::Button> Decrement;

    // Bound to button presses in the scene; no code calls them.
    void OnIncrepemtnWith10();
    void OnDecrementWith20();

    void Update() override;

    static void Describe(Platform::ClassBuilder<MoneyExample>& c);

private:
    Platform::Ref<Monetization::MoneySystem> _moneySystem;
};

}  // namespace Template::Scripts::Samples
