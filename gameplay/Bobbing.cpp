/*
 * Sets the height each frame from the stored resting place and a sine of the summed frame time,
 * not from the last position, so the offsets never pile up.
 */
#include "gameplay/Bobbing.h"

#include <cmath>

#include "platform/same_math.h"
#include "platform/time.h"

namespace Project::Scripts::Feedback {

void Bobbing::Start() { _rest = GetTransform().LocalPosition(); }

void Bobbing::Update() {
    float dt = Platform::Time::DeltaTime();
    _time += dt;
    float phase = period > 0 ? Platform::Math::Sin(_time * 6.2831853f / period) : 0;
    Platform::Vector3 p = _rest;
    p.y += height * phase;
    GetTransform().SetLocalPosition(p);
    GetTransform().Rotate({0, turnSpeed * dt, 0}, Platform::Space::World);
}

}  // namespace Project::Scripts::Feedback
