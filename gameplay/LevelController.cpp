/*
 * Moves the level through its phases and applies each one's effects. The signal handlers store a
 * phase in levelSwitching and call LevelControlling, which switches the paste stream, the in-play
 * flag, the time scale and the finish particles to match. Each new phase is also written to the
 * trace.
 */
#include "gameplay/LevelController.h"

#include "platform/time.h"
#include "platform/trace.h"

namespace Project::Scripts::Level {

const char* ToString(LevelSystem phase) {
    switch (phase) {
        case LevelSystem::Start: return "Start";
        case LevelSystem::Game: return "Game";
        case LevelSystem::FinishWin: return "FinishWin";
        case LevelSystem::FinishLose: return "FinishLose";
    }
    // Reached when the value matches none of the named phases.
    return "Unknown";
}

void LevelController::Describe(Platform::ClassBuilder<LevelController>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&LevelController::toothPaste>("toothPaste").Required();
    c.Field<&LevelController::finishParticles>("finishParticles");
    c.Field<&LevelController::levelSwitching>("levelSwitching");
    c.Field<&LevelController::allObjectsColor>("allObjectsColor");
}

void LevelController::OnSyncStart() {
    // The field can be filled from stored content, so it is set here to make the level open in
    // Start whatever was stored.
    levelSwitching = LevelSystem::Start;
    _signalBus->Sub(this, &LevelController::OnStart);
    _signalBus->Sub(this, &LevelController::OnFinishWin).Sub(this, &LevelController::OnFinishLose);
    LevelControlling();
}

void LevelController::LevelControlling() {
    LevelSystem phase = levelSwitching;
    switch (phase) {
        case LevelSystem::Start:
            toothPaste->Stop();
            _endSwitch = false;
            // Scaled time stands still until the Game phase sets it back to 1. The finish phases
            // leave the scale alone, so effects that run on scaled time can go on after the end.
            Platform::Time::SetTimeScale(0);
            break;
        case LevelSystem::Game:
            _endSwitch = true;
            toothPaste->Play();
            Platform::Time::SetTimeScale(1);
            break;
        case LevelSystem::FinishWin:
            ParticlesControl(true);
            toothPaste->Stop();
            _endSwitch = false;
            break;
        case LevelSystem::FinishLose:
            ParticlesControl(false);
            toothPaste->Stop();
            _endSwitch = false;
            break;
        // An unknown value changes nothing and is not traced.
        default: return;
    }
    // Re-applying a phase (a lose frame after frame) is not a change.
    if (static_cast<int>(phase) != _tracedPhase) {
        // Remembers the last phase traced, so FinishLose applied on three frames running gives one
        // trace entry.
        _tracedPhase = static_cast<int>(phase);
        Platform::Trace::Emit("phase", [&](Platform::Trace::Writer& w) { w.Field("phase", ToString(phase)); });
    }
}

void LevelController::OnStart(OnStartLevel) {
    levelSwitching = LevelSystem::Game;
    LevelControlling();
}

void LevelController::OnFinishWin(FinishSignal endGame) {
    // Both finish handlers receive every FinishSignal; each drops the other's outcome, so one
    // signal applies one phase.
    if (!endGame.IsWin) return;
    levelSwitching = LevelSystem::FinishWin;
    LevelControlling();
}

void LevelController::OnFinishLose(FinishSignal endGame) {
    if (endGame.IsWin) return;
    levelSwitching = LevelSystem::FinishLose;
    LevelControlling();
}

// A loss stops the particles explicitly, so none keep playing if they were already running.
void LevelController::ParticlesControl(bool ifIsWin) {
    for (auto& particles : finishParticles) {
        if (ifIsWin)
            particles->Play();
        else
            particles->Stop();
    }
}

}  // namespace Project::Scripts::Level
