#pragma once
// A tooth (or a hazard among the teeth): its current configuration, whose
// grade the contacts read, and the material it shows.
#include "composition/InjectedMono.h"
#include "gameplay/HealthLevel.h"
#include "gameplay/Teeth.h"
#include "gameplay/TeethValList.h"
#include "platform/rendering.h"

namespace Project::Scripts::Teeth {

class TeethCheck : public Template::Scripts::DI::InjectedMono {
public:
    void OnSyncStart() override;
    // Switches to the first configuration of grade obj in teethConfigsList
    // (only Bad, Medium and Healthy are searched) and shows it; the tooth
    // keeps its configuration when the list holds none of that grade.
    void ChangeConfig(HealthLevel obj);

    Platform::Ref<Teeth> teeth;
    Platform::Ref<TeethValList> teethConfigsList;
    // The material last given to the renderer.
    Platform::Ref<Platform::Material> teethMath;

    static void Describe(Platform::ClassBuilder<TeethCheck>& c);

private:
    void ShowConfig();

    Platform::Ref<Platform::MeshRenderer> _renderer;
};

}  // namespace Project::Scripts::Teeth
