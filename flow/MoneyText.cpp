/*
 * Copies the coin balance into the label as plain digits.
 */
#include "flow/MoneyText.h"

#include <string>

#include "composition/Markers.h"

namespace Template::Scripts::UI::Helpers {

void MoneyText::Describe(Platform::ClassBuilder<MoneyText>& c) {
    c.Base<DI::InjectedMono>();
    c.Point<&MoneyText::_money, DI::In>("_money");
    c.Point<&MoneyText::_text, DI::Get>("_text");
}

// MoneySystem loads the balance in its Awake; read before that, it would show 0.
void MoneyText::OnSyncStart() { _text->SetText(std::to_string(_money->PlayerMoney())); }

}  // namespace Template::Scripts::UI::Helpers
