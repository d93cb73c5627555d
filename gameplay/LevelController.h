#pragma once
// Holds the phase of the level and applies what belongs to it: the paste
// stream, the in-play flag, the global time scale and the finish particles.
#include <vector>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "flow/StartMenu.h"
#include "gameplay/ColorSystem.h"
#include "gameplay/LevelSystem.h"
#include "platform/rendering.h"

namespace Project::Scripts::Level {

class LevelController : public Template::Scripts::DI::InjectedMono {
public:
    using OnStartLevel = Template::Scripts::UI::StartMenu::StartMenu::OnStartLevel;
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;

    void OnSyncStart() override;
    // Applies the phase stored in levelSwitching; the only way phases change.
    void LevelControlling();

    Platform::Ref<Platform::ParticleSystem> toothPaste;
    std::vector<Platform::Ref<Platform::ParticleSystem>> finishParticles;
    LevelSystem levelSwitching = LevelSystem::Start;
    // This level's colour set; only AllColors reads it.
    Platform::Ref<Colors::ColorSystem> allObjectsColor;
    // True exactly while the last applied phase is Game.
    bool _endSwitch = false;

    static void Describe(Platform::ClassBuilder<LevelController>& c);

private:
    void OnStart(OnStartLevel statGame);
    void OnFinishWin(FinishSignal endGame);
    void OnFinishLose(FinishSignal endGame);
    void ParticlesControl(bool ifIsWin);

    int _tracedPhase = -1;
};

}  // namespace Project::Scripts::Level
