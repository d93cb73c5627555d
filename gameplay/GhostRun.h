#pragma once
// Sits on the tube: keeps where the tube stands at every step of play (the
// track kept with the level's best win) and, in a level won before, moves a
// faint copy of the tube, `ghost`, along the best win's track, step for step
// of play. The ghost only shows: it is tagged LookOnly, so that nothing of it
// enters a replay's checks, and it reads nothing of the game's random source
// or signals, so a run plays the same with or without it. Hidden while the
// player has it switched off (SettingsHandler::IsGhost) and in replays.
#include "platform/registry.h"
#include "platform/scene.h"

namespace Project::Scripts::ToothPaste {

class GhostRun : public Platform::Component {
public:
    void LateUpdate() override;

    Platform::Ref<Platform::GameObject> ghost;

    static void Describe(Platform::ClassBuilder<GhostRun>& c);

private:
    // Steps of play so far: steps in which the game's time moved (not the
    // wait for the first tap, nor the settings panel's hold).
    std::size_t _played = 0;
};

}  // namespace Project::Scripts::ToothPaste
