#pragma once
// The boot scene's routine over its first three frames: starts the social SDK
// and the attribution SDK, sets shadows and the frame rate, then loads the
// level the player reached.
#include "composition/InjectedMono.h"
#include "platform/routine.h"

namespace Template::Scripts {

class FirstScene : public DI::InjectedMono {
public:
    static constexpr int TargetFrameRate = 60;

    void Start() override;

    static void Describe(Platform::ClassBuilder<FirstScene>& c) { c.Base<DI::InjectedMono>(); }

private:
    Platform::Routine Boot();
    // Starts the two SDKs. The attribution app token comes from the
    // publishing configuration asset.
    void ZephraV2();
};

}  // namespace Template::Scripts
