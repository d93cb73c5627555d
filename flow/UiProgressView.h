#pragma once
// The level-progress panel: shows or hides itself and passes each update to
// its bar. Nothing in this game drives it; a publisher calls SignalOnEvent.
#include "flow/UiProgressData.h"
#include "flow/UiProgressViewBar.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts::UI::Progress {

class UiProgressView : public Platform::Component {
public:
    // A hidden panel still takes the update, so it is current when shown.
    void SignalOnEvent(UiProgressData data) {
        _panel->SetActive(data.IsActiveView);
        _viewBar->UpdateData(data);
    }

    static void Describe(Platform::ClassBuilder<UiProgressView>& c) {
        c.Field<&UiProgressView::_panel>("_panel");
        c.Field<&UiProgressView::_viewBar>("_viewBar");
    }

private:
    Platform::Ref<Platform::GameObject> _panel;
    Platform::Ref<UiProgressViewBar> _viewBar;
};

}  // namespace Template::Scripts::UI::Progress
