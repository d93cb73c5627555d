#pragma once
// The engine side of platform/application.h.
namespace Engine {

// Sets the pause state and tells the listeners when it changes.
void SetPaused(bool paused);

}  // namespace Engine
