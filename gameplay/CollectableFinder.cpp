#include "gameplay/CollectableFinder.h"

#include "platform/time.h"

namespace _Project::Scripts::ToothPaste {

void CollectableFinder::Update() { GetTransform().Rotate({0, Platform::Time::DeltaTime() * 100, 0}, Platform::Space::Self); }

}  // namespace _Project::Scripts::ToothPaste
