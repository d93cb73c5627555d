#pragma once
// Always has an ad and reports it watched at once.
#include "services/IAdsProvider.h"

namespace Template::Scripts::Ads {

class FakeAdsProvider final : public IAdsProvider {
public:
    void Init() override {}
    bool IsAvailable() override { return true; }
    void ShowAds(AdsFinish onFinish) override {
        if (onFinish) onFinish(true);
    }
};

}  // namespace Template::Scripts::Ads
