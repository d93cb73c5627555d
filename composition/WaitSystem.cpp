/*
 * Both waits have the same shape: the public method starts a coroutine that suspends once, then
 * passes its callback to one shared guarded invoker. The handle returned is what Stop takes to
 * cancel the wait.
 */
#include "composition/WaitSystem.h"

#include "composition/ErrorText.h"
#include "platform/log.h"

namespace Template::Scripts::Utils {

Platform::RoutineHandle WaitSystem::WaitRoutine(float seconds, Platform::Action callBack) {
    return StartRoutine(WaitRoutine_internal(seconds, std::move(callBack)));
}

Platform::RoutineHandle WaitSystem::WaitFrameRoutine(Platform::Action callBack) {
    return StartRoutine(WaitFrameRoutine_internal(std::move(callBack)));
}

// The callback is taken by value so the coroutine keeps its own copy while suspended; a reference
// could outlive the caller's object.
Platform::Routine WaitSystem::WaitRoutine_internal(float seconds, Platform::Action callBack) {
    co_await Platform::WaitForSeconds{seconds};
    ValidateAndInvokeCallBack(callBack);
}

Platform::Routine WaitSystem::WaitFrameRoutine_internal(Platform::Action callBack) {
    co_await Platform::WaitForFrame{};
    ValidateAndInvokeCallBack(callBack);
}

// An unbound callback is skipped, and an exception is logged here instead of leaving the
// coroutine.
void WaitSystem::ValidateAndInvokeCallBack(const Platform::Action& callBack) {
    if (!callBack.IsBound()) return;
    try {
        callBack();
    } catch (...) {
        Platform::Log::Error(ErrorText(std::current_exception()) + "\n  at WaitSystem callback");
    }
}

}  // namespace Template::Scripts::Utils
