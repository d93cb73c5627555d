#include "flow/FinishView.h"

#include <array>

#include "services/StringUtils.h"

namespace Template::Scripts::UI::WinLose {

void FinishView::OnSyncStart() { _view->SetActive(false); }

void FinishView::Show(bool showEarn, std::int32_t amountEarn) {
    _view->SetActive(true);
    if (Platform::GameObject* earn = _earn.Get()) earn->SetActive(showEarn);
    if (Platform::Text* text = _earnText.Get()) {
        // The lose panel is shown again on every frame of a loss: format into
        // a local buffer so that this does not allocate.
        std::array<char, Utils::StringUtils::BufferSize> buffer;
        text->SetText(Utils::StringUtils::ToKMB(static_cast<int>(amountEarn), buffer));
    }
}

void FinishView::OnCollect() {
    for (const Platform::Callback& callback : _onPress) callback.Invoke();
}

}  // namespace Template::Scripts::UI::WinLose
