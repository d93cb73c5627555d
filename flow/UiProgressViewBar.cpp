/*
 * Sizes the bar from the width measured once in Awake, so repeated updates do not compound; until
 * Awake runs that width is zero.
 */
#include "flow/UiProgressViewBar.h"

namespace Template::Scripts::UI::Progress {

void UiProgressViewBar::Awake() { _totalBarLength = _bar->Width(); }

void UiProgressViewBar::UpdateData(const UiProgressData& data) {
    _bar->sizeDelta.x = _totalBarLength * data.ProgressProc;
    _currentLevelText->SetNumber(data.CurrentLevel);
    _nextLevelText->SetNumber(data.NextLevel);
}

}  // namespace Template::Scripts::UI::Progress
