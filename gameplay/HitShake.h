#pragma once
// Shakes the view when the tube is hit: every virtual camera of the rig gets
// a short shake that fades out, a saw's stronger than a hole's.
#include <vector>

#include "composition/InjectedMono.h"
#include "gameplay/OnPasteHit.h"
#include "platform/virtual_camera.h"

namespace Project::Scripts::Feedback {

class HitShake : public Template::Scripts::DI::InjectedMono {
public:
    void OnSyncStart() override;

    // World units, and scaled seconds to fade out.
    float holeAmplitude = 0.25f;
    float sawAmplitude = 0.4f;
    float seconds = 0.35f;

    static void Describe(Platform::ClassBuilder<HitShake>& c);

private:
    void OnHit(OnPasteHit hit);

    std::vector<Platform::VirtualCamera*> _cameras;
};

}  // namespace Project::Scripts::Feedback
