/*
 * Each call moves the object by the current frame's share of a second, so steady motion needs one
 * call per frame, and two calls in a frame double the step.
 */
#include "samples/PlayerSingle.h"

#include "samples/WorldMove.h"

namespace Template::Scripts::Samples {

void PlayerSingle::MoveRight() { MoveAlong(GetTransform(), kWorldRight); }
void PlayerSingle::MoveLeft() { MoveAlong(GetTransform(), kWorldLeft); }
void PlayerSingle::MoveUp() { MoveAlong(GetTransform(), kWorldUp); }
void PlayerSingle::MoveDown() { MoveAlong(GetTransform(), kWorldDown); }

}  // namespace Template::Scripts::Samples
