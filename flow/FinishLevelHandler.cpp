#include "flow/FinishLevelHandler.h"

#include "composition/Markers.h"

namespace Template::Scripts::UI::WinLose {

void FinishLevelHandler::Describe(Platform::ClassBuilder<FinishLevelHandler>& c) {
    c.Base<DI::InjectedMono>();
    c.Point<&FinishLevelHandler::_analytics, DI::In>("_analytics");
    c.Point<&FinishLevelHandler::_progression, DI::In>("_progression");
    c.Point<&FinishLevelHandler::_money, DI::In>("_money");
    c.Point<&FinishLevelHandler::_wait, DI::In>("_wait");
    c.Field<&FinishLevelHandler::_success>("_success");
    c.Field<&FinishLevelHandler::_fail>("_fail");
    c.Field<&FinishLevelHandler::_delayWin>("_delayWin");
}

void FinishLevelHandler::OnSyncStart() {
    _signalBus->Sub(this, &FinishLevelHandler::OnFinishLevel);
    _signalBus->Sub(this, &FinishLevelHandler::OnReceiveFinalScore);
}

void FinishLevelHandler::OnFinishLevel(FinishSignal obj) {
    if (obj.IsWin) {
        // Each win schedules its own show with its own copy of the payload.
        _wait->WaitRoutine(_delayWin,
                           Platform::Action(this, [this, obj] { _success->Show(obj.ShowPoints, obj.AmountOfPoints); }));
        return;
    }
    // The failure carries the stored scene index, unlike the other events; a
    // run of losses is reported once by the analytics facade.
    _analytics->LevelFail(_progression->CurrentScene());
    _fail->Show(false, obj.AmountOfPoints);
}

void FinishLevelHandler::OnReceiveFinalScore(OnReceiveMoney other) { _money->Add(other.Money); }

void FinishLevelHandler::OnPressReplay() { _sceneProgression->ReloadScene(); }

void FinishLevelHandler::OnPressNext() { _sceneProgression->LoadNextScene(true); }

}  // namespace Template::Scripts::UI::WinLose
