#pragma once
// The attribution SDK: started once at boot with an app token. It needs its
// own component on a scene object of its own (named SdkObjectName).
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace Platform::Attribution {

enum class Environment { Sandbox, Production };
// From the most talkative to silent; Suppress is honoured only when the
// configuration allows it.
enum class LogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

struct Config {
    std::string appToken;
    Environment environment = Environment::Sandbox;
    bool allowSuppressLogLevel = false;
    LogLevel logLevel = LogLevel::Info;
    // Keep sending tracked data while the app is in the background.
    bool sendInBackground = false;
};

inline constexpr std::string_view SdkObjectName = "AttributionSdk";

// The SDK's own component: it carries no authored values.
class SdkComponent final : public Component {};

void Start(const Config& config);

}  // namespace Platform::Attribution
