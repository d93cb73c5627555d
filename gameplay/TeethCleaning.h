#pragma once
// Sits on the volume that stands for the tube's paste: a dirty tooth it
// touches is cleaned, pulsed in height, felt and announced.
#include "composition/InjectedMono.h"
#include "composition/WaitSystem.h"
#include "platform/physics.h"

namespace Project::Scripts::Teeth {

class TeethCleaning : public Template::Scripts::DI::InjectedMono {
public:
    void OnTriggerEnter(Platform::Collider& other) override;

    // The height scale a cleaned tooth is pulsed towards.
    float toothScale = 0;

    static void Describe(Platform::ClassBuilder<TeethCleaning>& c);

private:
    Platform::Ref<Template::Scripts::Utils::WaitSystem> _waitSystem;
};

}  // namespace Project::Scripts::Teeth
