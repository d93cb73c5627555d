#pragma once
// Blends the level's view from the play camera (child 0 of the mixing camera)
// to the finish camera (child 1) once the tube has touched the finish line.
#include "composition/InjectedMono.h"
#include "gameplay/OnTriggerFinishAnimation.h"
#include "platform/routine.h"
#include "platform/virtual_camera.h"

namespace Project::Scripts::Cameras {

class CameraManager : public Template::Scripts::DI::SingleMono {
public:
    void OnSyncStart() override;

    Platform::Ref<Platform::MixingCamera> cameras;
    // Each frame the blend moves by a third of the fixed physics step times
    // this: 1 takes 150 frames, 2.5 about a second at 60 frames a second.
    float animationSpeed = 0;

    static void Describe(Platform::ClassBuilder<CameraManager>& c);

private:
    void OnFinishAnimation(ToothPaste::OnTriggerFinishAnimation data);
    // Runs until the scene goes: weight 1 keeps rising past 1, which leaves
    // the view on child 1 as long as no other child weighs anything.
    Platform::Routine Countdown();
};

}  // namespace Project::Scripts::Cameras
