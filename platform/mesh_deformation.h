#pragma once
// The mesh-deformation package's bulge modifier: squeezes the mesh of its
// object. The game reads and writes the z of its amount (0 = undeformed,
// negative = squeezed); the renderer follows it.
#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Platform {

class BulgeModifier final : public Component {
public:
    Vector3 amount{0, 0, 0};
    float radius = 1.0f;

    static void Describe(ClassBuilder<BulgeModifier>& c) {
        c.Field<&BulgeModifier::amount>("amount");
        c.Field<&BulgeModifier::radius>("radius");
    }
};

}  // namespace Platform
