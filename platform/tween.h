#pragma once
// The tweening package: move, scale along y and shake a scene object over a
// duration. Tweens run in scaled time, ease out (quadratic) unless said
// otherwise, and end silently with their object.
#include <cstdint>

#include "platform/math.h"
#include "platform/scene.h"

namespace Platform {

struct TweenHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace Tween {
// World position to target.
TweenHandle MoveTo(GameObject& object, Vector3 worldTarget, float duration, bool snapping = false);
// Local scale's y to target.
TweenHandle ScaleY(GameObject& object, float target, float duration);
// Shakes the local position around where it was, then puts it back.
// strength per axis in units; vibrato: shakes per second; randomness in
// degrees (0..180) of how far each shake's direction may turn.
TweenHandle ShakePosition(GameObject& object, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                          bool snapping = false, bool fadeOut = true);
void Kill(TweenHandle handle);
bool IsActive(TweenHandle handle);
int ActiveCount();
}  // namespace Tween

}  // namespace Platform
