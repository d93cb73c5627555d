/*
 * Each hit sets a countdown back to its full length, and the frame update turns the time left into
 * a strength that scales the edges' alpha.
 */
#include "gameplay/HitFlash.h"

#include <algorithm>

#include "platform/time.h"

namespace Project::Scripts::Feedback {

void HitFlash::Describe(Platform::ClassBuilder<HitFlash>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&HitFlash::edges>("edges");
    c.Field<&HitFlash::seconds>("seconds");
}

void HitFlash::OnSyncStart() {
    _peakAlpha.clear();
    // Must run before SetStrength(0) overwrites the alphas; an empty slot stores 0 to keep both
    // lists aligned by index.
    for (auto& edge : edges) _peakAlpha.push_back(edge ? edge->color.a : 0);
    SetStrength(0);
    _signalBus->Sub(this, &HitFlash::OnHit);
}

void HitFlash::Update() {
    if (_left <= 0) return;
    _left -= Platform::Time::DeltaTime();
    // With seconds at 0.35 and 0.07 left the strength is 0.2; the clamp turns the final overshoot
    // into 0, which also deactivates the edges.
    SetStrength(seconds > 0 ? std::clamp(_left / seconds, 0.0f, 1.0f) : 0.0f);
}

void HitFlash::OnHit(OnPasteHit) {
    _left = seconds;
    SetStrength(1);
}

void HitFlash::SetStrength(float strength) {
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!edges[i]) continue;
        edges[i]->color.a = _peakAlpha[i] * strength;
        edges[i]->GetGameObject().SetActive(strength > 0);
    }
}

}  // namespace Project::Scripts::Feedback
