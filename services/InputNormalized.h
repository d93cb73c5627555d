#pragma once
// The pointer position as a fraction of the screen.
#include "platform/math.h"

namespace Template::Scripts::Utils {

class InputNormalized {
public:
    // 0 to 1 on each axis while the pointer is on the screen, from the
    // platform's pixel origin (bottom-left); outside that range off it.
    static Platform::Vector2 GetMousePos();
};

}  // namespace Template::Scripts::Utils
