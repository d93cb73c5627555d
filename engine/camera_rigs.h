#pragma once
// The frame step of the virtual-camera package (platform/virtual_camera.h):
// after every LateUpdate, each enabled mixing camera, in the order they were
// enabled, runs its virtual cameras and writes its real camera.
#include <vector>

#include "engine/world.h"
#include "platform/object.h"
#include "platform/virtual_camera.h"

namespace Engine {

class CameraRigs final : public FrameService {
public:
    void Add(Platform::MixingCamera& rig);
    void Remove(Platform::MixingCamera& rig);

    void AfterLateUpdate(float scaledDt) override;
    void SceneUnloaded() override { _rigs.clear(); }

private:
    std::vector<Platform::Ref<Platform::MixingCamera>> _rigs;
};

}  // namespace Engine
