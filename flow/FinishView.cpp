#include "flow/FinishView.h"

#include <array>
#include <exception>
#include <string>

#include "composition/ErrorText.h"
#include "platform/log.h"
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
    for (std::size_t i = 0; i < _onPress.size(); ++i) {
        try {
            _onPress[i].Invoke();
        } catch (...) {
            const Platform::ActionInfo* action = _onPress[i].Action();
            Platform::Log::Error(ErrorText(std::current_exception()) + "\n  at _onPress[" + std::to_string(i) + "] (" +
                                 (action ? action->name : std::string("no action")) + ") of FinishView on '" +
                                 GetGameObject().Path() + "'");
        }
    }
}

}  // namespace Template::Scripts::UI::WinLose
