/*
 * Overwrites the x of the camera's raw position at the Body stage and leaves y, z and other stages
 * alone.
 */
#include "gameplay/LockCameraX.h"

namespace Project::Scripts::Cameras {

void LockCameraX::PostPipelineStageCallback(Platform::VirtualCamera&, Platform::CameraStage stage,
                                            Platform::CameraState& state, float) {
    if (stage == Platform::CameraStage::Body) state.rawPosition.x = mXPosition;
}

}  // namespace Project::Scripts::Cameras
