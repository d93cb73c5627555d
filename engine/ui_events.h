#pragma once
// Pointer events of the user interface (platform/ui.h), step 3 of the frame,
// after the trigger contacts: button presses.
//
// A press is a pointer down and a pointer up over the same button:
//   - on pointer down the event system's raycast runs at the pointer; the
//     top-most hit that still exists decides, and the pressed button is the
//     first Button on that object or on its nearest ancestor that has one
//     (a hit on anything else, or on nothing, presses nothing);
//   - on pointer up the raycast runs again at the release point and finds its
//     button the same way; if it is the pressed one and it is active, enabled
//     and interactable at that moment, the event system's selected object
//     becomes the button's object and its onClick callbacks run in order.
// A callback that throws is logged like a hook error and the next one still
// runs. A button that is not interactable still takes the press, so a button
// behind or around it does not get it either.
//
// A backend may report a press and a release in the same frame: while the
// pointer is no longer held that is a click (down, then up); while it is held
// again it is a release followed by a new press.
#include <vector>

#include "engine/world.h"
#include "platform/ui.h"

namespace Engine {

class UiEvents final : public FrameService {
public:
    explicit UiEvents(World& world);

    void PointerEvents() override;
    void SceneUnloaded() override;

    // The button taken by the last pointer down, until the pointer goes up.
    Platform::Button* Pressed() const { return _pressed.Get(); }

private:
    void PointerWentDown(Platform::Vector2 point);
    void PointerWentUp(Platform::Vector2 point);
    // The button that a press at the point lands on, or nullptr.
    void Click(Platform::Button& button);

    World& _world;
    Platform::Ref<Platform::Button> _pressed;
};

}  // namespace Engine
