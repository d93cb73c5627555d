#pragma once
// The frame-rate overlay: a strip at the top of the screen with the smoothed
// frame time and frame rate, measured in unscaled time so that it keeps going
// while gameplay is frozen. Shows only when the publishing configuration asks
// for it; otherwise it switches itself off on its first frame.
#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts::Utils {

class FPSDisplay : public Platform::Component {
public:
    // Smoothed duration of a frame, unscaled seconds.
    float deltaTime = 0;

    void Start() override;
    void Update() override;
    // The label is drawn after every frame update, in the after-updates hook.
    void LateUpdate() override;

private:
    void OnGUI();
};

}  // namespace Template::Scripts::Utils
