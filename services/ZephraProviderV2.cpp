/*
 * Turns analytics calls into app events of the social SDK, which the constructor starts unless it
 * is already initialised. The four level calls share LogLevelImp and differ only in event name.
 */
#include "services/ZephraProviderV2.h"

#include <string>

#include "platform/social_sdk.h"

namespace Template::Scripts::Analytics {

ZephraProviderV2::ZephraProviderV2() {
    if (!Platform::SocialSdk::IsInitialized()) Platform::SocialSdk::Init();
}

void ZephraProviderV2::CustomEvent(std::string_view id) {
    // The event name is fixed, so the id travels as a parameter and is what tells custom events
    // apart.
    Platform::SocialSdk::Parameters parameters{{"param", std::string(id)}};
    Platform::SocialSdk::LogAppEvent("fb_mobile_spent_credits", 1.0f, parameters);
}

void ZephraProviderV2::LevelStart(int index) { LogLevelImp("level_start", index); }
void ZephraProviderV2::LevelFinish(int index) { LogLevelImp("level_finish", index); }
void ZephraProviderV2::FailLevel(int level) { LogLevelImp("level_fail", level); }
void ZephraProviderV2::Restart(int level) { LogLevelImp("level_restart", level); }

void ZephraProviderV2::LogLevelImp(std::string_view type, int level) {
    Platform::SocialSdk::Parameters parameters{{"level", std::int32_t{level}}};
    // The level is also the event's value; a float is exact only up to 16777216, while the
    // parameter keeps the integer.
    Platform::SocialSdk::LogAppEvent(type, static_cast<float>(level), parameters);
}

}  // namespace Template::Scripts::Analytics
