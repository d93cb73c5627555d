#include "flow/FirstScene.h"

#include <string>

#include "flow/SceneProgression.h"
#include "platform/attribution_sdk.h"
#include "platform/social_sdk.h"
#include "platform/time.h"
#include "services/BrimloPublishingConfig.h"

namespace Template::Scripts {

void FirstScene::Start() { StartRoutine(Boot()); }

// The SDKs start a frame after the boot scene is up and the level loads a
// frame after that, so each step gets a frame of its own.
Platform::Routine FirstScene::Boot() {
    co_await Platform::WaitForFrame{};
    ZephraV2();
    Platform::Time::SetShadows(Platform::ShadowQuality::All);
    co_await Platform::WaitForFrame{};
    Platform::Time::SetTargetFrameRate(TargetFrameRate);
    _sceneProgression->LoadNextSceneFromFirstScene();
}

void FirstScene::ZephraV2() {
    // An SDK that is not up yet is only initialised: the activation of this
    // run goes unreported.
    if (Platform::SocialSdk::IsInitialized())
        Platform::SocialSdk::ActivateApp();
    else
        Platform::SocialSdk::Init();

    Platform::Attribution::Config config;
    config.appToken = Configs::BrimloPublishingConfig::Get()->AdjustIdAndroid;
    config.environment = Platform::Attribution::Environment::Production;
    config.allowSuppressLogLevel = true;
    config.logLevel = Platform::Attribution::LogLevel::Info;
    config.sendInBackground = true;

    Platform::GameObject& sdkObject = Platform::Scenes::CreateObject(std::string(Platform::Attribution::SdkObjectName));
    sdkObject.AddComponent<Platform::Attribution::SdkComponent>();
    Platform::Attribution::Start(config);
}

}  // namespace Template::Scripts
