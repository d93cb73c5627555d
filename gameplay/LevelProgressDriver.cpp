#include "gameplay/LevelProgressDriver.h"

#include <cstdint>

namespace Project::Scripts::Feedback {

void LevelProgressDriver::Describe(Platform::ClassBuilder<LevelProgressDriver>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&LevelProgressDriver::progressView>("progressView");
}

void LevelProgressDriver::OnSyncStart() {
    _signalBus->Sub(this, &LevelProgressDriver::OnStartLevel);
    _signalBus->Sub(this, &LevelProgressDriver::OnFinishLevel);
}

void LevelProgressDriver::Start() {
    // The tube and the finish line live in the level, not in the screen
    // overlay that carries this component, so they are looked up once here.
    _run.Find(this);
    Update();
}

void LevelProgressDriver::Update() {
    Template::Scripts::UI::Progress::UiProgressData data;
    data.IsActiveView = _visible;
    data.ProgressProc = _run.Share();
    data.CurrentLevel = _sceneProgression->TotalFinishedScenes();
    data.NextLevel = data.CurrentLevel + (data.CurrentLevel < INT32_MAX ? 1 : 0);
    progressView->SignalOnEvent(data);
}

void LevelProgressDriver::OnStartLevel(OnStartLevelSignal) { _visible = true; }

void LevelProgressDriver::OnFinishLevel(FinishSignal) {
    _visible = false;
    Update();
}

}  // namespace Project::Scripts::Feedback
