/*
 * Waits for OnTriggerFinishAnimation, then runs a coroutine that shifts weight from camera 0 to
 * camera 1 in equal steps.
 */
#include "gameplay/CameraManager.h"

#include "platform/time.h"

namespace Project::Scripts::Cameras {

void CameraManager::Describe(Platform::ClassBuilder<CameraManager>& c) {
    c.Base<Template::Scripts::DI::SingleMono>();
    c.Field<&CameraManager::cameras>("cameras");
    c.Field<&CameraManager::animationSpeed>("animationSpeed");
}

void CameraManager::OnSyncStart() { _signalBus->Sub(this, &CameraManager::OnFinishAnimation); }

void CameraManager::OnFinishAnimation(ToothPaste::OnTriggerFinishAnimation) { StartRoutine(Countdown()); }

Platform::Routine CameraManager::Countdown() {
    // Computed once per run, so a later change of animationSpeed does not affect a blend under
    // way.
    const float step = Platform::Time::FixedDeltaTime() / 3.0f * animationSpeed;
    for (;;) {
        float weight0 = cameras->GetWeight(0) - step;
        if (weight0 < 0) weight0 = 0;
        cameras->SetWeight(0, weight0);
        cameras->SetWeight(1, cameras->GetWeight(1) + step);
        // The loop has no exit; this wait is what hands control back to the engine between steps.
        co_await Platform::WaitForSeconds{Platform::Time::DeltaTime()};
    }
}

}  // namespace Project::Scripts::Cameras
