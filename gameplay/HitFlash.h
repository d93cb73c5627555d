#pragma once
// A short red flash at the screen's edges when the tube is hit.
#include <vector>

#include "composition/InjectedMono.h"
#include "gameplay/OnPasteHit.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class HitFlash : public Template::Scripts::DI::InjectedMono {
public:
    void OnSyncStart() override;
    void Update() override;

    // The edge images; their authored colour is the flash's at its peak.
    std::vector<Platform::Ref<Platform::Image>> edges;
    float seconds = 0.35f;

    static void Describe(Platform::ClassBuilder<HitFlash>& c);

private:
    void OnHit(OnPasteHit);
    void SetStrength(float strength);

    std::vector<float> _peakAlpha;
    float _left = 0;
};

}  // namespace Project::Scripts::Feedback
