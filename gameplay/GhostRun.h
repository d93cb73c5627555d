#pragma once
// Sits on the tube: keeps where the tube stands at every step of play (the
// track kept with the level's best win) and, in a level won before, moves a
// faint copy of the tube, `ghost`, along the best win's track, step for step
// of play. The ghost only shows: it is tagged LookOnly, so that nothing of it
// enters a replay's checks, and it reads nothing of the game's random source
// or signals, so a run plays the same with or without it. Hidden while the
// player has it switched off (SettingsHandler::IsGhost) and in replays; it
// fades out as it comes over the player's tube, so that the tube stays clear
// in front of it.
#include <vector>

#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace Project::Scripts::ToothPaste {

class GhostRun : public Platform::Component {
public:
    void LateUpdate() override;

    Platform::Ref<Platform::GameObject> ghost;
    // Sideways and lengthways gaps (scene units) at which the ghost is
    // fully shown; nearer, it fades, and it is gone where it covers the tube.
    float clearSideways = 1.4f;
    float clearLengthways = 2.5f;

    // How much of the ghost shows at that gap from the tube: 0 to 1.
    float Shown(float sideways, float lengthways) const;

    static void Describe(Platform::ClassBuilder<GhostRun>& c);

private:
    // Steps of play so far: steps in which the game's time moved (not the
    // wait for the first tap, nor the settings panel's hold).
    std::size_t _played = 0;
    std::vector<Platform::MeshRenderer*> _looks;
    bool _found = false;
};

}  // namespace Project::Scripts::ToothPaste
