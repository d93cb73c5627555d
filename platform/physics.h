#pragma once
// Collision volumes and trigger contacts. When two volumes begin to overlap
// and at least one of them is a trigger, every active, enabled component on
// each volume's object gets OnTriggerEnter with the other volume, once per
// overlap. Contacts are gathered in step 3 of the frame from the positions
// left by the previous frame and delivered after all are gathered.
#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Platform {

// An axis-aligned box in world space.
struct Bounds {
    Vector3 min{0, 0, 0};
    Vector3 max{0, 0, 0};
    bool Overlaps(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vector3 center{0, 0, 0};  // local offset

    // The world-space box that encloses the volume.
    virtual Bounds WorldBounds() const = 0;
    // Exact overlap test against another volume (after the boxes overlap).
    virtual bool Overlaps(const Collider& other) const;

    template <class B>
    static void DescribeCollider(B& c) {
        c.template Field<&Collider::isTrigger>("isTrigger");
        c.template Field<&Collider::center>("center");
    }
};

class BoxCollider final : public Collider {
public:
    Vector3 size{1, 1, 1};
    Bounds WorldBounds() const override;
    static void Describe(ClassBuilder<BoxCollider>& c) {
        c.Base<Collider>();
        DescribeCollider(c);
        c.Field<&BoxCollider::size>("size");
    }
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    Bounds WorldBounds() const override;
    Vector3 WorldCenter() const;
    float WorldRadius() const;
    static void Describe(ClassBuilder<SphereCollider>& c) {
        c.Base<Collider>();
        DescribeCollider(c);
        c.Field<&SphereCollider::radius>("radius");
    }
};

// A rigid body, held as data only (no dynamics are simulated).
class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    static void Describe(ClassBuilder<Rigidbody>& c) {
        c.Field<&Rigidbody::mass>("mass");
        c.Field<&Rigidbody::isKinematic>("isKinematic");
        c.Field<&Rigidbody::useGravity>("useGravity");
    }
};

}  // namespace Platform
