#pragma once
// Turns reported absences into gold, diamonds and score at configured per-second rates.
#include "persistence/time/missing_handler.h"
#include "persistence/time/offline_bonus_config.h"
#include "persistence/time/savable_offline_data.h"

namespace Template::Scripts::Time {

class OfflineBonusService final : public IMissingHandler {
public:
    // savable must outlive the service.
    OfflineBonusService(OfflineBonusConfig config, ISavableOfflineData& savable);

    // Each amount is the float32 product of seconds and rate, rounded half to even;
    // negative absences are ignored.
    void OnMissing(double secondMissing) override;

private:
    OfflineBonusConfig _config;
    ISavableOfflineData& _savable;
};

}  // namespace Template::Scripts::Time
