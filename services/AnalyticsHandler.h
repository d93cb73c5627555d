#pragma once
// The analytics facade on the system object: level start, finish, fail and
// restart, and custom events, forwarded to its provider. A run of failures
// without a start, finish or restart in between is reported once.
#include <memory>
#include <string_view>

#include "platform/registry.h"
#include "platform/scene.h"
#include "services/IAnalytics.h"

namespace Template::Scripts::Analytics {

class AnalyticsHandler : public Platform::Component {
public:
    void Awake() override;
    void OnDisable() override;

    void LevelStart(int index);
    void LevelFinish(int index);
    void Restart(int index);
    void LevelFail(int index);
    void CustomEvent(std::string_view id);

private:
    IAnalytics& Provider();

    std::unique_ptr<IAnalytics> _provider;
    bool _wasSentFail = false;
};

}  // namespace Template::Scripts::Analytics
