/*
 * Reads the shared flags each frame and leaves the movement itself to the injected player, whose
 * methods each make one frame's step.
 */
#include "samples/PlayerMoveController.h"

#include "composition/Markers.h"

namespace Template::Scripts::Samples {

void PlayerMoveController::Describe(Platform::ClassBuilder<PlayerMoveController>& c) {
    c.Base<DI::InjectedMono>();
    c.Point<&PlayerMoveController::_inputSystem, DI::In>("_inputSystem");
    c.Point<&PlayerMoveController::_player, DI::In>("_player");
}

void PlayerMoveController::Update() {
    const Samples::InputData& input = _inputSystem->InputData();
    // The player is touched only under a set flag, so an unfilled _player stays unnoticed until
    // one of the four keys is held.
    if (input.IsUp) _player->MoveUp();
    if (input.IsDown) _player->MoveDown();
    if (input.IsLeft) _player->MoveLeft();
    if (input.IsRight) _player->MoveRight();
}

}  // namespace Template::Scripts::Samples
