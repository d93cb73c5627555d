#include "services/AnalyticsHandler.h"

#include "platform/log.h"
#include "platform/object.h"
#include "services/ZephraProviderV2.h"

namespace Template::Scripts::Analytics {

void AnalyticsHandler::Awake() {
    _wasSentFail = false;
    _provider = std::make_unique<ZephraProviderV2>();
}

// Before its creation hook has run the handler has no provider, and using it
// is a missing reference like any other.
IAnalytics& AnalyticsHandler::Provider() {
    if (!_provider) throw Platform::MissingReferenceError("_provider", false, this);
    return *_provider;
}

void AnalyticsHandler::OnDisable() { Platform::Log::Info("asdsad"); }

void AnalyticsHandler::LevelStart(int index) {
    Provider().LevelStart(index);
    _wasSentFail = false;
}

void AnalyticsHandler::LevelFinish(int index) {
    Provider().LevelFinish(index);
    _wasSentFail = false;
}

void AnalyticsHandler::Restart(int index) {
    Provider().Restart(index);
    _wasSentFail = false;
}

void AnalyticsHandler::LevelFail(int index) {
    if (_wasSentFail) return;
    IAnalytics& provider = Provider();
    _wasSentFail = true;
    provider.FailLevel(index);
}

void AnalyticsHandler::CustomEvent(std::string_view id) { Provider().CustomEvent(id); }

}  // namespace Template::Scripts::Analytics
