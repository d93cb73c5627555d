#pragma once
// The samples' one way of moving: a scene object's world position goes one
// world unit per second along a world direction, in scaled frame time.
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace Template::Scripts::Samples {

inline const Platform::Vector3 kWorldUp{0, 1, 0};
inline const Platform::Vector3 kWorldDown{0, -1, 0};
inline const Platform::Vector3 kWorldLeft{-1, 0, 0};
inline const Platform::Vector3 kWorldRight{1, 0, 0};

inline void MoveAlong(Platform::Transform& transform, Platform::Vector3 direction) {
    transform.SetPosition(transform.Position() + direction * Platform::Time::DeltaTime());
}

}  // namespace Template::Scripts::Samples
