#pragma once
// An ad network. ShowAds calls onFinish exactly once per call, with true when
// the ad was watched to the end; it may do so before returning or later.
#include <functional>

namespace Template::Scripts::Ads {

using AdsFinish = std::function<void(bool success)>;

class IAdsProvider {
public:
    virtual ~IAdsProvider() = default;
    virtual void Init() = 0;
    virtual bool IsAvailable() = 0;
    virtual void ShowAds(AdsFinish onFinish) = 0;
};

}  // namespace Template::Scripts::Ads
