#pragma once
// A provider that accepts every call and sends nothing.
#include "services/IAnalytics.h"

namespace Template::Scripts::Analytics {

class GameAnalyticsProvider final : public IAnalytics {
public:
    void CustomEvent(std::string_view) override {}
    void LevelStart(int) override {}
    void LevelFinish(int) override {}
    void FailLevel(int) override {}
    void Restart(int) override {}
};

}  // namespace Template::Scripts::Analytics
