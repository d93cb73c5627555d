#pragma once
// Drives the level-progress bar at the top of the screen from the tube's
// distance to the finish line: shown from the first tap until the level ends,
// filled by the share of the track already run.
#include <cstdint>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "flow/StartMenu.h"
#include "flow/UiProgressView.h"
#include "gameplay/TrackRun.h"

namespace Project::Scripts::Feedback {

class LevelProgressDriver : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;
    using OnStartLevelSignal = Template::Scripts::UI::StartMenu::StartMenu::OnStartLevel;

    void OnSyncStart() override;
    void Start() override;
    void Update() override;

    Platform::Ref<Template::Scripts::UI::Progress::UiProgressView> progressView;

    static void Describe(Platform::ClassBuilder<LevelProgressDriver>& c);

private:
    void OnStartLevel(OnStartLevelSignal);
    void OnFinishLevel(FinishSignal);

    TrackRun _run;
    bool _visible = false;
};

}  // namespace Project::Scripts::Feedback
