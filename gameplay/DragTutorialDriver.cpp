/*
 * Shows the goal line and the hint when an early level starts, swings the hand from side to side,
 * and takes both down at the first real drag or at the finish, whichever comes first. The signal
 * handlers and Update share `_showing`: OnStartLevel sets it, Hide clears it, and Update does
 * nothing while it is false.
 */
#include "gameplay/DragTutorialDriver.h"

#include <cmath>

#include "platform/same_math.h"
#include "platform/input.h"
#include "platform/time.h"

namespace Project::Scripts::Feedback {

void DragTutorialDriver::Describe(Platform::ClassBuilder<DragTutorialDriver>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&DragTutorialDriver::goalLine>("goalLine");
    c.Field<&DragTutorialDriver::hand>("hand");
    c.Field<&DragTutorialDriver::swing>("swing");
    c.Field<&DragTutorialDriver::swingSeconds>("swingSeconds");
    c.Field<&DragTutorialDriver::teachUpToLevel>("teachUpToLevel");
    c.Field<&DragTutorialDriver::dragDistance>("dragDistance");
}

void DragTutorialDriver::OnSyncStart() {
    if (goalLine) goalLine->SetActive(false);
    _signalBus->Sub(this, &DragTutorialDriver::OnStartLevel);
    _signalBus->Sub(this, &DragTutorialDriver::OnFinishLevel);
}

void DragTutorialDriver::OnStartLevel(OnStartLevelSignal) {
    // With the default of 1, totals of 0 and 1 still teach and 2 does not.
    if (_sceneProgression->TotalFinishedScenes() > teachUpToLevel) return;
    _showing = true;
    // The tap that started the level may still be held: travel counts from
    // where the pointer is when this first sees it.
    _pressed = false;
    if (goalLine) goalLine->SetActive(true);
    _signalBus->Fire(HintSignal{true});
}

void DragTutorialDriver::Update() {
    if (!_showing) return;
    _time += Platform::Time::DeltaTime();
    // The sine makes one full swing every swingSeconds, so at 1.6 the hand is at +200 after 0.4 s;
    // the check also keeps the division off zero.
    if (hand && swingSeconds > 0)
        hand->anchoredPosition.x = swing * Platform::Math::Sin(_time * 6.2831853f / swingSeconds);
    using namespace Platform::Input;
    // A pointer already held with no press recorded counts as a new press, since its PointerDown
    // frame has gone by.
    if (PointerDown() || (PointerHeld() && !_pressed)) {
        _pressed = true;
        _pressedAt = PointerPosition();
        return;
    }
    if (!PointerHeld()) {
        _pressed = false;
        return;
    }
    Platform::Vector2 p = PointerPosition();
    // Measured straight from the press point, so a slow drag adds up over frames: 9 across and 8
    // up is about 12.04, enough for the default 12.
    if (Platform::Math::Hypot(p.x - _pressedAt.x, p.y - _pressedAt.y) >= dragDistance) Hide();
}

void DragTutorialDriver::OnFinishLevel(FinishSignal) {
    // After a drag has hidden the hint, the finish must not send a second HintSignal{false}.
    if (_showing) Hide();
}

void DragTutorialDriver::Hide() {
    _showing = false;
    if (goalLine) goalLine->SetActive(false);
    _signalBus->Fire(HintSignal{false});
}

}  // namespace Project::Scripts::Feedback
