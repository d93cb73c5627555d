#include "flow/UiProgressViewBar.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace Template::Scripts::UI::Progress {

namespace {
void ShowNumber(Platform::Text& label, std::int32_t number) {
    char digits[12];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    label.SetText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}
}  // namespace

void UiProgressViewBar::Awake() { _totalBarLength = _bar->Width(); }

void UiProgressViewBar::UpdateData(const UiProgressData& data) {
    _bar->sizeDelta.x = _totalBarLength * data.ProgressProc;
    ShowNumber(*_currentLevelText, data.CurrentLevel);
    ShowNumber(*_nextLevelText, data.NextLevel);
}

}  // namespace Template::Scripts::UI::Progress
