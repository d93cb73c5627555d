#include "gameplay/TubeLean.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

namespace Project::Scripts::Feedback {

void TubeLean::Describe(Platform::ClassBuilder<TubeLean>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&TubeLean::body>("body");
    c.Field<&TubeLean::leanPerSpeed>("leanPerSpeed");
    c.Field<&TubeLean::maxLean>("maxLean");
    c.Field<&TubeLean::follow>("follow");
    c.Field<&TubeLean::squashDepth>("squashDepth");
    c.Field<&TubeLean::squashSeconds>("squashSeconds");
}

void TubeLean::OnSyncStart() { _signalBus->Sub(this, &TubeLean::OnHit); }

float TubeLean::LeanFor(float sidewaysSpeed) const {
    // Rolling about the forward axis, a positive angle lifts the right side:
    // a move to the right (+x) leans the top that way with a negative one.
    return std::clamp(-sidewaysSpeed * leanPerSpeed, -maxLean, maxLean);
}

void TubeLean::LateUpdate() {
    float x = GetTransform().Position().x;
    float dt = Platform::Time::DeltaTime();
    if (!_placed || dt <= 0) {
        _placed = true;
        _lastX = x;
        return;
    }
    float target = LeanFor((x - _lastX) / dt);
    _lastX = x;
    body->lean += (target - body->lean) * std::min(1.0f, dt * follow);

    if (_squashLeft > 0) {
        _squashLeft = std::max(0.0f, _squashLeft - dt);
        // Down at once, then back out over the rest of the time.
        body->squash = squashDepth * (_squashLeft / squashSeconds);
    }
}

void TubeLean::OnHit(OnPasteHit) {
    _squashLeft = squashSeconds;
    body->squash = squashDepth;
}

}  // namespace Project::Scripts::Feedback
