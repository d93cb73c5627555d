#pragma once
// Whether the pointer is over any user-interface element.
#include <vector>

#include "platform/ui.h"

namespace Template::Scripts::Utils {

class UiHelper {
public:
    // Every element under the pointer, top-most first. The list is shared and
    // overwritten by the next call: use it before calling again.
    static const std::vector<Platform::RaycastResult>& RaycastMouse();
    // True when some element under the pointer is still alive.
    static bool IsOnUi();

private:
    static std::vector<Platform::RaycastResult> _results;
};

}  // namespace Template::Scripts::Utils
