#pragma once
// Immediate-mode labels: drawn for the frame in which they are called and
// forgotten at the start of the next one. Call once per frame, after the
// frame's updates, for as long as the label should show.
#include <string_view>

#include "platform/math.h"
#include "platform/ui.h"

namespace Platform::Gui {

enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct LabelStyle {
    int fontSize = 14;  // pixels
    Color textColor{};
    Alignment alignment = Alignment::UpperLeft;
};

// rect is in screen pixels like every ScreenRect (origin bottom-left). The
// text is copied; it need not outlive the call.
void Label(ScreenRect rect, std::string_view text, const LabelStyle& style);

}  // namespace Platform::Gui
