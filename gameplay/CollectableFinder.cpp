/*
 * Scales the turn by the frame time, so the frame rate leaves its speed unchanged.
 */
#include "gameplay/CollectableFinder.h"

#include "platform/time.h"

namespace Project::Scripts::ToothPaste {

void CollectableFinder::Update() {
    GetTransform().Rotate({0, Platform::Time::DeltaTime() * 100, 0}, Platform::Space::Self);
}

}  // namespace Project::Scripts::ToothPaste
