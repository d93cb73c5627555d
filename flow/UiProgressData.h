#pragma once
// One update of the level-progress panel, passed by a direct call.
#include <cstdint>

namespace Template::Scripts::UI::Progress {

struct UiProgressData {
    bool IsActiveView = false;
    // Fill fraction of the bar: 0 empty, 1 the authored width; not clamped.
    float ProgressProc = 0;
    std::int32_t CurrentLevel = 0;
    std::int32_t NextLevel = 0;
};

}  // namespace Template::Scripts::UI::Progress
