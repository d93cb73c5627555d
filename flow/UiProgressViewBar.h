#pragma once
// The fill bar and the two level labels of the progress panel. The bar is
// authored at its full length, which is taken when the component is created.
#include "flow/UiProgressData.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace Template::Scripts::UI::Progress {

class UiProgressViewBar : public Platform::Component {
public:
    void Awake() override;

    // Sets the bar's horizontal size to the full length times the fraction,
    // keeping its height, and writes both level numbers.
    void UpdateData(const UiProgressData& data);

    static void Describe(Platform::ClassBuilder<UiProgressViewBar>& c) {
        c.Field<&UiProgressViewBar::_currentLevelText>("_currentLevelText");
        c.Field<&UiProgressViewBar::_nextLevelText>("_nextLevelText");
        c.Field<&UiProgressViewBar::_bar>("_bar");
    }

private:
    Platform::Ref<Platform::Text> _currentLevelText;
    Platform::Ref<Platform::Text> _nextLevelText;
    Platform::Ref<Platform::RectTransform> _bar;
    float _totalBarLength = 0;
};

}  // namespace Template::Scripts::UI::Progress
