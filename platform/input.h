#pragma once
// Pointer and keyboard input, sampled once per frame. Pointer positions are in
// pixels with the origin at the bottom-left corner of the screen, y upwards.
#include "platform/math.h"

namespace Platform {

enum class Key { None, W, A, S, D, Space, Escape, Enter, Left, Right, Up, Down, Count };

namespace Input {
// The primary pointer (mouse button 0 or the first touch).
bool PointerDown();  // went down this frame
bool PointerHeld();  // is down
bool PointerUp();    // was released this frame
Vector2 PointerPosition();
int ScreenWidth();
int ScreenHeight();
bool KeyHeld(Key key);
bool KeyDown(Key key);
bool KeyUp(Key key);
bool AnyKeyHeld();
}  // namespace Input

}  // namespace Platform
