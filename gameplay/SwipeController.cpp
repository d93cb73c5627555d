/*
 * Moves the object by the change in pointer position between frames, not to the pointer itself. A
 * press sets the reference point, and each held frame measures the drag from it, moves it on and
 * applies a share of that drag. Both stored positions carry the object's own height in y, so
 * vertical pointer movement has no effect.
 */
#include "gameplay/SwipeController.h"

#include <algorithm>

#include "composition/Markers.h"
#include "platform/input.h"
#include "platform/time.h"

namespace Project::Scripts::ToothPaste {

void SwipeController::Describe(Platform::ClassBuilder<SwipeController>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&SwipeController::axisSpeed>("axisSpeed");
    c.Field<&SwipeController::_minX>("_minX");
    c.Field<&SwipeController::_maxX>("_maxX");
    c.Point<&SwipeController::_switchContr, Template::Scripts::DI::In>("_switchContr");
}

void SwipeController::Update() { SwipeControl(_switchContr->_endSwitch); }

void SwipeController::SwipeControl(bool isInGame) {
    if (!isInGame) return;
    Platform::Transform& transform = GetTransform();
    if (Platform::Input::PointerDown()) {
        Platform::Vector2 pointer = Platform::Input::PointerPosition();
        // Without this reset the distance between the last release and the new press would count
        // as drag and make the object jump.
        _initialMousePosition = {pointer.x, transform.Position().y, 0};
    }
    if (!Platform::Input::PointerHeld()) return;

    Platform::Vector2 pointer = Platform::Input::PointerPosition();
    _currentMousePosition = {pointer.x, pointer.y, 0};
    Platform::Vector3 p = transform.Position();
    Platform::Vector3 drag{_currentMousePosition.x - _initialMousePosition.x, p.y - _initialMousePosition.y,
                           _currentMousePosition.z - _initialMousePosition.z};
    // The reference moves on before the band test, so a refused move's drag is lost.
    _initialMousePosition = {_currentMousePosition.x, p.y, _currentMousePosition.z};
    _currentMousePosition.y = p.y;

    // At a frame time of 0.02 and axisSpeed 10 the share is 0.2, so a drag of 30 moves the object
    // 6. The rest is not carried over, and an axisSpeed of 0 means no movement.
    float t = std::clamp(Platform::Time::DeltaTime() * axisSpeed, 0.0f, 1.0f);
    Platform::Vector3 candidate = p + drag * t;
    // A candidate exactly on a limit is refused too, so with both limits left at 0 no move passes.
    if (candidate.x <= _minX || candidate.x >= _maxX) return;
    transform.SetPosition(candidate);
}

}  // namespace Project::Scripts::ToothPaste
