#include "services/AdsSystem.h"

#include "platform/object.h"
#include "services/FakeAdsProvider.h"

namespace Template::Scripts::Ads {

std::unique_ptr<IAdsProvider> AdsSystem::_adsProvider;

void AdsSystem::Awake() {
    if (!_adsProvider) Init();
}

void AdsSystem::Init() {
    _adsProvider = std::make_unique<FakeAdsProvider>();
    _adsProvider->Init();
}

// Empty only when a derived Init installed nothing.
IAdsProvider& AdsSystem::Provider() {
    if (!_adsProvider) throw Platform::MissingReferenceError("_adsProvider", false, this);
    return *_adsProvider;
}

bool AdsSystem::IsAvailable() { return Provider().IsAvailable(); }

void AdsSystem::ShowAds(AdsFinish onFinish) {
    if (_current) StopRoutine(_current);
    _current = StartRoutine(ShowAdsRoutine(std::move(onFinish)));
}

// Has no wait, so it runs to its end inside StartRoutine.
Platform::Routine AdsSystem::ShowAdsRoutine(AdsFinish onFinish) {
    if (IsAvailable()) {
        // The provider may answer after this routine and this component are
        // gone: the wrapper holds only the caller's callback.
        Provider().ShowAds([onFinish](bool success) {
            if (onFinish) onFinish(success);
        });
    } else if (onFinish) {
        onFinish(false);
    }
    co_return;
}

}  // namespace Template::Scripts::Ads
