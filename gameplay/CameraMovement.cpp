#include "gameplay/CameraMovement.h"

#include <algorithm>

#include "platform/time.h"

namespace Project::Scripts::Cameras {

void CameraMovement::Start() { _offset = GetTransform().Position() - target->GetTransform().Position(); }

void CameraMovement::Update() {
    Platform::Transform& own = GetTransform();
    Platform::Vector3 goal = target->GetTransform().Position();
    Platform::Vector3 desired = goal + _offset;
    float t = std::clamp(smoothSpeed * Platform::Time::DeltaTime(), 0.0f, 1.0f);
    // Written as a weighted mean so that t = 1 lands exactly on the desired point.
    own.SetPosition(own.Position() * (1.0f - t) + desired * t);
    own.LookAt(goal);
}

}  // namespace Project::Scripts::Cameras
