#pragma once
// An analytics back end. Calls return nothing: a provider's failures are its
// own concern and the game goes on.
#include <string_view>

namespace Template::Scripts::Analytics {

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void CustomEvent(std::string_view id) = 0;
    virtual void LevelStart(int index) = 0;
    virtual void LevelFinish(int index) = 0;
    virtual void FailLevel(int level) = 0;
    virtual void Restart(int level) = 0;
};

}  // namespace Template::Scripts::Analytics
