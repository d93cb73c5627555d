#pragma once
// Sends every analytics call as an app event of the social-network SDK.
#include <string_view>

#include "services/IAnalytics.h"

namespace Template::Scripts::Analytics {

class ZephraProviderV2 final : public IAnalytics {
public:
    // Starts initialising the SDK if nothing has yet.
    ZephraProviderV2();

    void CustomEvent(std::string_view id) override;
    void LevelStart(int index) override;
    void LevelFinish(int index) override;
    void FailLevel(int level) override;
    void Restart(int level) override;

private:
    static void LogLevelImp(std::string_view type, int level);
};

}  // namespace Template::Scripts::Analytics
