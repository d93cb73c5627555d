#pragma once
// The ads facade: shows an ad through the provider and reports whether it was
// watched. The provider is chosen by the first AdsSystem of the process and
// shared by every later one, across scene loads.
#include <memory>

#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "services/IAdsProvider.h"

namespace Template::Scripts::Ads {

class AdsSystem : public Platform::Component {
public:
    void Awake() override;

    bool IsAvailable();
    // onFinish(false) at once when no ad is available; otherwise whatever the
    // provider reports, whenever it does.
    void ShowAds(AdsFinish onFinish);

protected:
    // Installs the provider; a derived facade overrides it to install another.
    virtual void Init();

    static std::unique_ptr<IAdsProvider> _adsProvider;

private:
    Platform::Routine ShowAdsRoutine(AdsFinish onFinish);
    IAdsProvider& Provider();

    Platform::RoutineHandle _current;
};

}  // namespace Template::Scripts::Ads
