#pragma once
// Drag to pan: while the primary pointer is held and moving, the object moves
// in the horizontal plane opposite to the drag at Speed units per second.
#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts::Utils {

class BasicCameraController : public Platform::Component {
public:
    float Speed = 1.0f;  // world units per second

    void Start() override;
    void Update() override;

    static void Describe(Platform::ClassBuilder<BasicCameraController>& c) {
        c.Field<&BasicCameraController::Speed>("Speed");
    }

private:
    Platform::Transform* _tr = nullptr;  // its own, alive as long as it is
    Platform::Vector2 _previousPos{0, 0};
};

}  // namespace Template::Scripts::Utils
