#include "gameplay/HitShake.h"

namespace Project::Scripts::Feedback {

void HitShake::Describe(Platform::ClassBuilder<HitShake>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&HitShake::holeAmplitude>("holeAmplitude");
    c.Field<&HitShake::sawAmplitude>("sawAmplitude");
    c.Field<&HitShake::seconds>("seconds");
}

void HitShake::OnSyncStart() { _signalBus->Sub(this, &HitShake::OnHit); }

void HitShake::OnHit(OnPasteHit hit) {
    // Looked up at the hit, not kept: the rig's cameras live with the scene
    // and a hit is rare enough for the walk.
    _cameras.clear();
    GetGameObject().GetComponentsInChildren(_cameras, true);
    for (Platform::VirtualCamera* camera : _cameras)
        camera->AddShake(hit.IsSaw ? sawAmplitude : holeAmplitude, seconds);
}

}  // namespace Project::Scripts::Feedback
