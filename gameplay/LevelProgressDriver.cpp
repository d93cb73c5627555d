#include "gameplay/LevelProgressDriver.h"

#include <algorithm>

#include "platform/scene.h"

namespace Project::Scripts::Feedback {

void LevelProgressDriver::Describe(Platform::ClassBuilder<LevelProgressDriver>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&LevelProgressDriver::progressView>("progressView");
}

float LevelProgressDriver::Share(float startZ, float finishZ, float tubeZ) {
    float length = finishZ - startZ;
    if (!(length > 0)) return 0;
    return std::clamp((tubeZ - startZ) / length, 0.0f, 1.0f);
}

void LevelProgressDriver::OnSyncStart() {
    _signalBus->Sub(this, &LevelProgressDriver::OnStartLevel);
    _signalBus->Sub(this, &LevelProgressDriver::OnFinishLevel);
}

void LevelProgressDriver::Start() {
    // The tube and the finish line live in the level, not in the screen
    // overlay that carries this component, so they are looked up once here.
    _tube.Reset(Platform::Scenes::FindFirstActive<ToothPaste::PasteAnimation>());
    _tube.SetFieldName("the level's tube (PasteAnimation)", this);
    _finish.Reset(Platform::Scenes::FindWithTag(ToothPaste::PasteAnimation::FinishTag));
    _finish.SetFieldName("the level's finish line (tag FinishLevel)", this);
    if (_tube) _startZ = _tube->GetTransform().Position().z;
    Update();
}

void LevelProgressDriver::Update() {
    Template::Scripts::UI::Progress::UiProgressData data;
    data.IsActiveView = _visible;
    data.ProgressProc = Share(_startZ, _finish->GetTransform().Position().z, _tube->GetTransform().Position().z);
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
