#pragma once
// The social-network SDK: initialisation, app activation and app events for
// the publisher's analytics. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Platform::SocialSdk {

// An event parameter holds an integer or a text.
using ParameterValue = std::variant<std::int32_t, std::string>;
using Parameters = std::map<std::string, ParameterValue, std::less<>>;

using InitCallback = std::function<void()>;
// Called with false when the SDK covers the game (a login dialog) and with
// true when the game is shown again.
using VisibilityCallback = std::function<void(bool isGameShown)>;

bool IsInitialized();
// Every callback is optional. onInitComplete runs once the SDK is ready.
void Init(InitCallback onInitComplete = {}, VisibilityCallback onVisibilityChange = {},
          std::string_view authResponse = {});
// Reports that the app came to the foreground.
void ActivateApp();
// Events logged before initialisation has finished are accepted all the same.
void LogAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                 const Parameters& parameters = {});

}  // namespace Platform::SocialSdk
