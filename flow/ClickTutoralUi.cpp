/*
 * Shows or hides a tap hint on two bus signals, one of which also places it. Both handlers end in
 * the same start and stop methods, so either signal can control the hint.
 */
#include "flow/ClickTutoralUi.h"

#include "composition/Markers.h"

namespace Template::Scripts::UI::Tutorial {

void ClickTutoralUi::Describe(Platform::ClassBuilder<ClickTutoralUi>& c) {
    c.Base<DI::InjectedMono>();
    // Both are used unchecked from OnSyncStart on, so they must be set by then.
    c.Field<&ClickTutoralUi::_view>("_view");
    c.Field<&ClickTutoralUi::_animator1>("_animator1");
    c.Point<&ClickTutoralUi::_waitSystem, DI::In>("_waitSystem");
}

void ClickTutoralUi::OnSyncStart() {
    // Hides the hint until a signal asks for it.
    StopTutorial();
    _signalBus->Sub(this, &ClickTutoralUi::OnTutorialSignal);
    _signalBus->Sub(this, &ClickTutoralUi::OnTutorialPos);
}

void ClickTutoralUi::OnTutorialSignal(ClickTutorialSignal obj) {
    if (obj.IsActive)
        StartTutorial();
    else
        StopTutorial();
}

void ClickTutoralUi::OnTutorialPos(ClickTutorialAnchorPositionSignal obj) {
    _view->anchoredPosition = {obj.Position.x, obj.Position.y};
    if (obj.IsActive)
        StartTutorial();
    else
        StopTutorial();
}

void ClickTutoralUi::StartTutorial() {
    _view->GetGameObject().SetActive(true);
    // Without this, starts at 0 s and 0.3 s would animate at 0.5 s, not 0.8 s.
    if (_pendingStart) _waitSystem->Stop(_pendingStart);
    _pendingStart = _waitSystem->WaitRoutine(AnimationDelay, Platform::Action(this, [this] {
                                                 // StopTutorial switches off both object and
                                                 // component, so both come back here.
                                                 _animator1->GetGameObject().SetActive(true);
                                                 _animator1->SetEnabled(true);
                                             }));
}

void ClickTutoralUi::StopTutorial() {
    _view->GetGameObject().SetActive(false);
    _animator1->SetEnabled(false);
    _animator1->GetGameObject().SetActive(false);
}

}  // namespace Template::Scripts::UI::Tutorial
