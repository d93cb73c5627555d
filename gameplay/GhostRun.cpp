#include "gameplay/GhostRun.h"

#include "flow/SettingsHandler.h"
#include "platform/replays.h"
#include "platform/time.h"

namespace Project::Scripts::ToothPaste {

void GhostRun::Describe(Platform::ClassBuilder<GhostRun>& c) { c.Field<&GhostRun::ghost>("ghost"); }

void GhostRun::LateUpdate() {
    // Both runs are counted from the first step of play, so the ghost sets
    // off with the player however long either waited at the start screen.
    if (Platform::Time::DeltaTime() > 0) {
        Platform::Replays::AddTrackPoint(GetTransform().Position());
        ++_played;
    }
    Platform::GameObject* look = ghost.Get();
    if (!look) return;
    Platform::Vector3 at;
    // The point of the step just played (its index is one less than the count).
    std::size_t index = _played > 0 ? _played - 1 : 0;
    bool shown = Template::Scripts::Utils::SettingsTemplate::SettingsHandler::IsGhost() &&
                 Platform::Replays::BestTrackPoint(index, at);
    if (shown) look->GetTransform().SetPosition(at);
    if (look->ActiveSelf() != shown) look->SetActive(shown);
}

}  // namespace Project::Scripts::ToothPaste
