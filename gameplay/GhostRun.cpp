#include "gameplay/GhostRun.h"

#include <algorithm>
#include <cmath>

#include "flow/SettingsHandler.h"
#include "platform/replays.h"
#include "platform/time.h"

namespace Project::Scripts::ToothPaste {

void GhostRun::Describe(Platform::ClassBuilder<GhostRun>& c) {
    c.Field<&GhostRun::ghost>("ghost");
    c.Field<&GhostRun::clearSideways>("clearSideways");
    c.Field<&GhostRun::clearLengthways>("clearLengthways");
}

float GhostRun::Shown(float sideways, float lengthways) const {
    // Clear by either gap is clear; the nearer on both, the fainter.
    float side = clearSideways > 0 ? std::fabs(sideways) / clearSideways : 1;
    float length = clearLengthways > 0 ? std::fabs(lengthways) / clearLengthways : 1;
    float clear = std::max(side, length);
    // Gone over the last third, where the two bodies overlap.
    return std::clamp((clear - 0.35f) / 0.65f, 0.0f, 1.0f);
}

void GhostRun::LateUpdate() {
    // Both runs are counted from the first step of play, so the ghost sets
    // off with the player however long either waited at the start screen.
    Platform::Vector3 tube = GetTransform().Position();
    if (Platform::Time::DeltaTime() > 0) {
        Platform::Replays::AddTrackPoint(tube);
        ++_played;
    }
    Platform::GameObject* look = ghost.Get();
    if (!look) return;
    Platform::Vector3 at;
    // The point of the step just played (its index is one less than the count).
    std::size_t index = _played > 0 ? _played - 1 : 0;
    float shown = Template::Scripts::Utils::SettingsTemplate::SettingsHandler::IsGhost() &&
                          Platform::Replays::BestTrackPoint(index, at)
                      ? Shown(at.x - tube.x, at.z - tube.z)
                      : 0.0f;
    if (shown > 0) look->GetTransform().SetPosition(at);
    if (look->ActiveSelf() != (shown > 0)) look->SetActive(shown > 0);
    if (shown <= 0) return;
    if (!_found) {
        // Once: the ghost's renderers, whose tint fades it.
        _found = true;
        look->GetComponentsInChildren(_looks, true);
    }
    for (Platform::MeshRenderer* r : _looks) r->tint.a = shown;
}

}  // namespace Project::Scripts::ToothPaste
