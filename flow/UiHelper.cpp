/*
 * Tells whether the pointer is over the interface by raycasting afresh on every query.
 */
#include "flow/UiHelper.h"

#include "platform/input.h"

namespace Template::Scripts::Utils {

// One buffer serves all calls, so a reference returned by RaycastMouse shows the latest raycast's
// hits.
std::vector<Platform::RaycastResult> UiHelper::_results;

const std::vector<Platform::RaycastResult>& UiHelper::RaycastMouse() {
    _results.clear();
    Platform::EventSystem::RaycastAll(Platform::Input::PointerPosition(), _results);
    return _results;
}

bool UiHelper::IsOnUi() {
    for (const Platform::RaycastResult& hit : RaycastMouse())
        if (hit.IsValid()) return true;
    return false;
}

}  // namespace Template::Scripts::Utils
