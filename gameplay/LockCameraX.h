#pragma once
// Keeps a virtual camera at one world x, so the view does not swing sideways
// when the tube it follows changes lane. Only the placed position is pinned:
// what the camera looks at is aimed from there.
#include "platform/virtual_camera.h"

namespace Project::Scripts::Cameras {

class LockCameraX : public Platform::CameraExtension {
public:
    void PostPipelineStageCallback(Platform::VirtualCamera& camera, Platform::CameraStage stage,
                                   Platform::CameraState& state, float deltaTime) override;

    float mXPosition = -35.88f;

    static void Describe(Platform::ClassBuilder<LockCameraX>& c) {
        c.Base<Platform::CameraExtension>();
        c.Field<&LockCameraX::mXPosition>("mXPosition");
        // The name older content stores the same value under.
        c.Field<&LockCameraX::mXPosition>("m_xPosition");
    }
};

}  // namespace Project::Scripts::Cameras
