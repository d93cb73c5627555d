#pragma once
// A finish panel (the win panel or the lose panel): hidden from the start
// phase, shown with or without its earned-amount group, and a collect button
// that runs an authored callback list.
#include <cstdint>
#include <vector>

#include "composition/InjectedMono.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace Template::Scripts::UI::WinLose {

class FinishView : public DI::InjectedMono {
public:
    void OnSyncStart() override;

    // Shows the panel; the earned-amount group and its text only where they
    // are authored. Repeated calls show it again with the new amount.
    void Show(bool showEarn, std::int32_t amountEarn);

    // Bound to the panel's collect button: runs every callback of _onPress in
    // order. One that fails (its component gone) is logged and the next runs.
    void OnCollect();

    static void Describe(Platform::ClassBuilder<FinishView>& c) {
        c.Base<DI::InjectedMono>();
        c.Field<&FinishView::_earn>("_earn");
        c.Field<&FinishView::_earnText>("_earnText");
        c.Field<&FinishView::_view>("_view");
        c.Field<&FinishView::_onPress>("_onPress");
    }

private:
    // May be left empty.
    Platform::Ref<Platform::GameObject> _earn;
    // May be left empty.
    Platform::Ref<Platform::Text> _earnText;
    // Required: the panel itself.
    Platform::Ref<Platform::GameObject> _view;
    std::vector<Platform::Callback> _onPress;
};

}  // namespace Template::Scripts::UI::WinLose
