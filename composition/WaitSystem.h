#pragma once
// Runs a callback after seconds of scaled game time, or on the next frame.
// A plain scene component on the system object; its waits end with it.
#include "platform/delegate.h"
#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace Template::Scripts::Utils {

class WaitSystem : public Platform::Component {
public:
    // Never calls back inside the call, even for a delay of 0.
    Platform::RoutineHandle WaitRoutine(float seconds, Platform::Action callBack);
    Platform::RoutineHandle WaitFrameRoutine(Platform::Action callBack);
    // Cancels a pending wait; its callback never runs.
    void Stop(Platform::RoutineHandle handle) { StopRoutine(handle); }

private:
    Platform::Routine WaitRoutine_internal(float seconds, Platform::Action callBack);
    Platform::Routine WaitFrameRoutine_internal(Platform::Action callBack);
    static void ValidateAndInvokeCallBack(const Platform::Action& callBack);
};

}  // namespace Template::Scripts::Utils
