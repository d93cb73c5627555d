#pragma once
// Plain copies of a vector and a rotation, for saving: they hold no engine
// type and convert to and from the engine's own one to one.
#include <string>

#include "platform/math.h"

namespace Template::Scripts::Utils {

class SerializableUtils {
public:
    struct SerializableVector3 {
        float x = 0, y = 0, z = 0;

        SerializableVector3() = default;
        SerializableVector3(float rX, float rY, float rZ) : x(rX), y(rY), z(rZ) {}
        SerializableVector3(const Platform::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
        operator Platform::Vector3() const { return {x, y, z}; }

        // "[1, 2.5, -3]"
        std::string ToString() const;
    };

    struct SerializableQuaternion {
        float x = 0, y = 0, z = 0, w = 0;

        SerializableQuaternion() = default;
        SerializableQuaternion(float rX, float rY, float rZ, float rW) : x(rX), y(rY), z(rZ), w(rW) {}
        SerializableQuaternion(const Platform::Quaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
        operator Platform::Quaternion() const { return Platform::Quaternion(w, x, y, z); }

        // "[0, 0, 0, 1]"
        std::string ToString() const;
    };
};

}  // namespace Template::Scripts::Utils
