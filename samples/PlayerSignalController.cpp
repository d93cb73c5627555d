/*
 * Movement is driven by the bus instead of an Update: each record received moves the object by one
 * frame's step, so the speed holds only while one record is fired per frame.
 */
#include "samples/PlayerSignalController.h"

#include "samples/WorldMove.h"

namespace Template::Scripts::Samples {

void PlayerSignalController::Start() { _signalBus->Sub(this, &PlayerSignalController::OnInputSignal); }

void PlayerSignalController::OnInputSignal(InputSignalData data) {
    if (data.IsUp) MoveAlong(GetTransform(), kWorldUp);
    if (data.IsDown) MoveAlong(GetTransform(), kWorldDown);
    if (data.IsLeft) MoveAlong(GetTransform(), kWorldLeft);
    if (data.IsRight) MoveAlong(GetTransform(), kWorldRight);
}

}  // namespace Template::Scripts::Samples
