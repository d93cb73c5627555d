#pragma once
// A plain smoothed follow for a camera object moved directly: it keeps the
// offset to its target that it had on its first frame and looks at the target.
#include "platform/scene.h"
#include "platform/registry.h"

namespace Project::Scripts::Cameras {

class CameraMovement : public Platform::Component {
public:
    void Start() override;
    void Update() override;

    Platform::Ref<Platform::GameObject> target;
    // Share of the remaining way covered per second (capped at all of it in
    // one frame).
    float smoothSpeed = 1;

    static void Describe(Platform::ClassBuilder<CameraMovement>& c) {
        c.Field<&CameraMovement::target>("target");
        c.Field<&CameraMovement::smoothSpeed>("smoothSpeed");
    }

private:
    Platform::Vector3 _offset{0, 0, 0};
};

}  // namespace Project::Scripts::Cameras
