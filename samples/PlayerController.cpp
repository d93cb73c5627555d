/*
 * Pulls the shared key flags from the injected InputSystem and turns each set flag into one
 * frame's step of its own transform.
 */
#include "samples/PlayerController.h"

#include "composition/Markers.h"
#include "samples/WorldMove.h"

namespace Template::Scripts::Samples {

void PlayerController::Describe(Platform::ClassBuilder<PlayerController>& c) {
    c.Base<DI::InjectedMono>();
    c.Point<&PlayerController::_inputSystem, DI::In>("_inputSystem");
}

void PlayerController::Update() {
    // Throws the missing-reference error if this runs before InputSystem's Start has created the
    // data.
    const Samples::InputData& input = _inputSystem->InputData();
    // Each test on its own: opposite keys held together cancel out.
    if (input.IsUp) MoveAlong(GetTransform(), kWorldUp);
    if (input.IsDown) MoveAlong(GetTransform(), kWorldDown);
    if (input.IsLeft) MoveAlong(GetTransform(), kWorldLeft);
    // Steps add up without normalising: up and right together move the object about 1.41 units per
    // second, not 1.
    if (input.IsRight) MoveAlong(GetTransform(), kWorldRight);
}

}  // namespace Template::Scripts::Samples
