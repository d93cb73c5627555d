#pragma once
// Scene component that ticks its own TimeService once per frame with the frame time (after
// the global time scale).
#include "persistence/time/time_service.h"
#include "persistence/time/updater.h"
#include "platform/scene.h"

namespace Template::Scripts::Time {

class TimeServiceMono : public Platform::Component {
public:
    // The updater must outlive its registration.
    void Register(IUpdater& obj);
    void UnRegister(IUpdater& obj);

    void Update() override;

private:
    TimeService _timeService;
};

}  // namespace Template::Scripts::Time
