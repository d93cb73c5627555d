/*
 * Forwards registrations to the owned TimeService, whose updaters run inside Update and so tick
 * only when this component does.
 */
#include "persistence/time/time_service_mono.h"

#include "platform/time.h"

namespace Template::Scripts::Time {

void TimeServiceMono::Register(IUpdater& obj) { _timeService.Register(obj); }

void TimeServiceMono::UnRegister(IUpdater& obj) { _timeService.UnRegister(obj); }

void TimeServiceMono::Update() { _timeService.UpdateFromMono(Platform::Time::DeltaTime()); }

}  // namespace Template::Scripts::Time
