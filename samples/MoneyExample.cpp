/*
 * The two button actions write to the injected MoneySystem and Update reads it back every frame,
 * so the label and the button follow a balance changed anywhere without a change event.
 */
#include "samples/MoneyExample.h"

#include "composition/Markers.h"

namespace Template::Scripts::Samples {

namespace {
constexpr std::int32_t kIncrement = 10;
constexpr std::int32_t kDecrement = 20;
}  // namespace

void MoneyExample::Describe(Platform::ClassBuilder<MoneyExample>& c) {
    c.Base<DI::InjectedMono>();
    c.Field<&MoneyExample::MoneyText>("MoneyText");
    c.Field<&MoneyExample::Decrement>("Decrement");
    c.Point<&MoneyExample::_moneySystem, DI::In>("_moneySystem");
}

void MoneyExample::OnIncrepemtnWith10() { _moneySystem->Add(kIncrement); }

// MoneySystem refuses to take more than the balance, so below 20 nothing
// changes.
void MoneyExample::OnDecrementWith20() { _moneySystem->Decrement(kDecrement); }

void MoneyExample::Update() {
    MoneyText->SetNumber(_moneySystem->PlayerMoney());
    // Asks about the same constant that the press takes, so the button's state and the action
    // cannot drift apart.
    Decrement->interactable = _moneySystem->IsPurchasable(kDecrement);
}

}  // namespace Template::Scripts::Samples
