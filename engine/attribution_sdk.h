#pragma once
// The engine's stand-in for the attribution SDK (platform/attribution_sdk.h).
// It sends nothing: it records the start-up configuration for tests, logs one
// information line and emits an "attribution_start" trace event. Neither the
// log nor the trace carries the app token in clear.
#include <string>
#include <string_view>

#include "platform/attribution_sdk.h"

namespace Engine {

struct AttributionRecord {
    int startCalls = 0;
    Platform::Attribution::Config config;  // of the last start

    static const AttributionRecord& Get();
    static void Reset();
};

const char* AttributionEnvironmentName(Platform::Attribution::Environment environment);
const char* AttributionLogLevelName(Platform::Attribution::LogLevel level);

// What a log line may show of a secret: its first and last two characters
// ("ab…yz") when it is long enough that this gives little away, else nothing.
std::string MaskSecret(std::string_view secret);

}  // namespace Engine
