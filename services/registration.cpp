/*
 * Registers the component types of the services with the platform, each under a text name.
 */
#include "services/registration.h"

#include "platform/attribution_sdk.h"
#include "services/AdsSystem.h"
#include "services/AnalyticsHandler.h"
#include "services/BasicCameraController.h"
#include "services/BrimloPublishingConfig.h"
#include "services/FPSDisplay.h"

namespace Template {

void RegisterServicesKinds() {
    // The names are literals separate from the class names, so renaming a class leaves its
    // registered name unchanged.
    Platform::Register<Scripts::Analytics::AnalyticsHandler>("AnalyticsHandler");
    Platform::Register<Scripts::Ads::AdsSystem>("AdsSystem");
    Platform::Register<Scripts::Configs::BrimloPublishingConfig>("BrimloPublishingConfig");
    Platform::Register<Scripts::Utils::BasicCameraController>("BasicCameraController");
    Platform::Register<Scripts::Utils::FPSDisplay>("FPSDisplay");
    // This name comes from the SDK's own constant, so it follows any change there.
    Platform::Register<Platform::Attribution::SdkComponent>(std::string(Platform::Attribution::SdkObjectName));
}

}  // namespace Template
