/*
 * Divides the pointer's pixel position by the screen size on each axis: 960 on a 1920-wide screen
 * gives 0.5.
 */
#include "services/InputNormalized.h"

#include "platform/input.h"

namespace Template::Scripts::Utils {

Platform::Vector2 InputNormalized::GetMousePos() {
    Platform::Vector2 p = Platform::Input::PointerPosition();
    return {p.x / static_cast<float>(Platform::Input::ScreenWidth()),
            p.y / static_cast<float>(Platform::Input::ScreenHeight())};
}

}  // namespace Template::Scripts::Utils
