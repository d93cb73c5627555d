/*
 * Turns pointer movement between frames into a pan of the object's own transform. Start and each
 * new press set the reference point, and every held frame measures from it and then moves it on.
 */
#include "services/BasicCameraController.h"

#include <glm/geometric.hpp>

#include "platform/input.h"
#include "platform/time.h"
#include "services/InputNormalized.h"

namespace Template::Scripts::Utils {

void BasicCameraController::Start() {
    _previousPos = InputNormalized::GetMousePos();
    _tr = &GetTransform();
}

void BasicCameraController::Update() {
    // Without this restart, the gap between the end of one drag and the start of the next would
    // count as movement.
    if (Platform::Input::PointerDown()) _previousPos = InputNormalized::GetMousePos();
    if (!Platform::Input::PointerHeld()) return;
    Platform::Vector2 p = InputNormalized::GetMousePos();
    float dx = p.x - _previousPos.x;
    float dy = p.y - _previousPos.y;
    Platform::Vector3 dir = -(_tr->Right() * dx) - (_tr->Up() * dy);
    // Flattened before the length is taken, so a tilted camera still pans at full Speed. For an
    // unrotated object Up is purely vertical, so a straight vertical drag moves nothing.
    dir.y = 0;
    // Only the direction of the drag counts, not how far it went.
    float length = glm::length(dir);
    // A resting pointer gives length 0, and the threshold turns that into no movement instead of a
    // division by zero.
    dir = length > 0.00001f ? dir / length : Platform::Vector3(0, 0, 0);
    _tr->SetPosition(_tr->Position() + dir * (Platform::Time::DeltaTime() * Speed));
    _previousPos = p;
}

}  // namespace Template::Scripts::Utils
