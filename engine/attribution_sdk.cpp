// The attribution SDK stand-in.
#include "engine/attribution_sdk.h"

#include "engine/state.h"
#include "platform/log.h"
#include "platform/trace.h"

namespace Engine {
namespace {

// The record lives in the current engine state, so Start, Get and Reset all work on the same one.
AttributionRecord& Record() { return State::Current().Get<AttributionRecord>(); }

// Shorter secrets would be mostly given away by four characters.
constexpr std::size_t kShortestMaskedSecret = 8;

}  // namespace

// Returns a reference to the live record: a later Start or Reset changes what the caller sees
// through it.
const AttributionRecord& AttributionRecord::Get() { return Record(); }

void AttributionRecord::Reset() { Record() = AttributionRecord{}; }

// A value outside the named enumerators falls past the switch and gives "unknown", never null.
const char* AttributionEnvironmentName(Platform::Attribution::Environment environment) {
    switch (environment) {
        case Platform::Attribution::Environment::Sandbox: return "sandbox";
        case Platform::Attribution::Environment::Production: return "production";
    }
    return "unknown";
}

const char* AttributionLogLevelName(Platform::Attribution::LogLevel level) {
    using Platform::Attribution::LogLevel;
    switch (level) {
        case LogLevel::Verbose: return "verbose";
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warn: return "warn";
        case LogLevel::Error: return "error";
        case LogLevel::Assert: return "assert";
        case LogLevel::Suppress: return "suppress";
    }
    return "unknown";
}

// "abcdefgh" becomes "ab…gh", while seven characters or fewer, including none, give "(hidden)".
// Lengths count bytes, and the length of the secret itself is not revealed.
std::string MaskSecret(std::string_view secret) {
    if (secret.size() < kShortestMaskedSecret) return "(hidden)";
    std::string masked(secret.substr(0, 2));
    masked += "\xe2\x80\xa6";  // …
    masked += secret.substr(secret.size() - 2);
    return masked;
}

}  // namespace Engine

namespace Platform::Attribution {

// Each call adds to the count and replaces the stored configuration, which keeps the app token in
// clear; log output must therefore go through MaskSecret.
void Start(const Config& config) {
    auto& record = Engine::Record();
    ++record.startCalls;
    record.config = config;

    LogLevel level = config.logLevel;
    // Only the local copy changes; the record and the trace keep the level that was asked for. The
    // comparisons below need LogLevel to rise with severity.
    if (level == LogLevel::Suppress && !config.allowSuppressLogLevel) level = LogLevel::Assert;
    if (config.appToken.empty()) {
        // A missing token replaces the information line with this warning, and the call still goes
        // on to the trace.
        if (level <= LogLevel::Error) Platform::Log::Warning("Attribution SDK started without an app token");
    } else if (level <= LogLevel::Info) {
        // Said at once, so nobody reading the start-up lines takes the
        // settings that follow for data leaving the machine.
        Platform::Log::Info(std::string("Attribution SDK started (a stand-in, as the social SDK is: neither sends "
                                        "anything anywhere): environment ") +
                            Engine::AttributionEnvironmentName(config.environment) + ", log level " +
                            Engine::AttributionLogLevelName(config.logLevel) + ", send in background " +
                            (config.sendInBackground ? "on" : "off") + ", app token " +
                            Engine::MaskSecret(config.appToken));
    }
    // Emitted whatever the log level and even without a token. The token is left out, so keep it
    // out when adding fields.
    Platform::Trace::Emit("attribution_start", [&](Platform::Trace::Writer& w) {
        w.Field("environment", Engine::AttributionEnvironmentName(config.environment));
        w.Field("logLevel", Engine::AttributionLogLevelName(config.logLevel));
        w.Field("sendInBackground", config.sendInBackground);
    });
}

}  // namespace Platform::Attribution
