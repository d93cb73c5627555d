#pragma once
// Stores the local time of every frame and reports gaps of more than one second between
// two frames to its handlers, in seconds.
#include <cstdint>
#include <memory>
#include <vector>

#include "persistence/store/savable_api.h"
#include "persistence/time/local_clock.h"
#include "persistence/time/missing_handler.h"
#include "persistence/time/time_service.h"
#include "persistence/time/updater.h"

namespace Template::Scripts::Time {

class MissingDetector final : public IUpdater {
public:
    // Registers itself with timeService for the life of that service; the store, the
    // service and the clock must outlive it. The time of the latest frame is kept in the
    // store's 64-bit signed section under saveId.
    MissingDetector(Savable::SavableAPI& savableApi, TimeService& timeService, std::uint16_t saveId,
                    std::shared_ptr<const ILocalClock> clock = nullptr);

    // The handler must outlive its registration.
    void Register(IMissingHandler& handler);
    // Removes the first registration of handler.
    void UnRegister(IMissingHandler& handler);
    void OnUpdate(float& deltaTime) override;

private:
    void FireMissingEvent(double secondsMissing);

    Savable::SavableAPI& _savableApi;
    std::uint16_t _id;
    std::vector<IMissingHandler*> _list;
    std::shared_ptr<const ILocalClock> _clock;
};

}  // namespace Template::Scripts::Time
