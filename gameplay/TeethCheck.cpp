/*
 * Keeps a tooth's configuration and its visible material in step: whichever way the configuration
 * is set, ShowConfig then takes the material from it. The authored configuration is shown first,
 * so teeth must be assigned before OnSyncStart.
 */
#include "gameplay/TeethCheck.h"

#include "composition/Markers.h"

namespace Project::Scripts::Teeth {

void TeethCheck::Describe(Platform::ClassBuilder<TeethCheck>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&TeethCheck::teeth>("teeth");
    c.Field<&TeethCheck::teethConfigsList>("teethConfigsList");
    c.Point<&TeethCheck::_renderer, Template::Scripts::DI::Get>("_renderer");
}

void TeethCheck::OnSyncStart() { ShowConfig(); }

void TeethCheck::ChangeConfig(HealthLevel obj) {
    if (obj == HealthLevel::Bad || obj == HealthLevel::Medium || obj == HealthLevel::Healthy) {
        for (const Platform::Ref<Teeth>& config : teethConfigsList->teeths) {
            if (config->teethType == obj) {
                // Only this tooth's reference is redirected; the configuration asset is shared and
                // stays as it is.
                teeth.Reset(config.Get());
                break;
            }
        }
    }
    // Also reached when nothing matched, in which case the current material is simply set again.
    ShowConfig();
}

void TeethCheck::ShowConfig() {
    teethMath.Reset(teeth->teethVariables.teethColor.Get());
    _renderer->SetSharedMaterial(teethMath.Get());
}

}  // namespace Project::Scripts::Teeth
