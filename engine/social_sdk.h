#pragma once
// The engine's stand-in for the social-network SDK (platform/social_sdk.h).
// It sends nothing anywhere: it records every call for tests, appends each
// app event as one JSON line to the event log and emits it on the trace
// stream as an "analytics" event.
//
// Event log line:
//   {"name":"level_start","value":1.0,"params":{"level":1},"time":2.5}
// value is null when the event has none; time is unscaled seconds since the
// program started.
#include <optional>
#include <string>
#include <vector>

#include "platform/social_sdk.h"

namespace Engine {

// Where app events are appended, opened in append mode and flushed per line;
// empty (the default) writes no file. A line that cannot be written logs one
// warning for the path and the game goes on; later events try again.
void SetEventLogPath(std::string path);
const std::string& EventLogPath();

struct SocialSdkEvent {
    std::string name;
    std::optional<float> value;
    Platform::SocialSdk::Parameters parameters;
    double time = 0;  // unscaled seconds
};

struct SocialSdkRecord {
    bool initialized = false;
    int initCalls = 0;
    int activateCalls = 0;
    std::vector<SocialSdkEvent> events;

    static const SocialSdkRecord& Get();
    // Forgets the calls and the initialised state, as in a fresh process; the
    // event log path stays.
    static void Reset();
};

}  // namespace Engine
