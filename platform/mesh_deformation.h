#pragma once
// The mesh-deformation package's bulge modifier: squeezes the mesh of its
// object. The game reads and writes the z of its amount (0 = undeformed,
// negative = squeezed). How far a squeeze flattens and widens the mesh is
// authored with it: at a squeeze of s = max(0, -amount.z) the mesh's height
// is scaled by 1 - flatten * f and its width by 1 + widen * f, where
// f = s / (s + halfSqueeze) eases from 0 towards 1 (one half at
// halfSqueeze), so no squeeze ever flattens it to nothing. Two more shapes
// are for show only and move no collision volume: lean rolls the mesh about
// its own forward axis by that many degrees, and squash (0 to 1) flattens
// and widens it for a moment, as a blow would.
#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Platform {

class BulgeModifier final : public Component {
public:
    Vector3 amount{0, 0, 0};
    float radius = 1.0f;
    float flatten = 0;
    float widen = 0;
    float halfSqueeze = 100;
    float lean = 0;
    float squash = 0;

    // The scale per axis of the mesh's own space that the amount gives.
    Vector3 Deformation() const;

    static void Describe(ClassBuilder<BulgeModifier>& c) {
        c.Field<&BulgeModifier::amount>("amount");
        c.Field<&BulgeModifier::radius>("radius");
        c.Field<&BulgeModifier::flatten>("flatten");
        c.Field<&BulgeModifier::widen>("widen");
        c.Field<&BulgeModifier::halfSqueeze>("halfSqueeze");
    }
};

}  // namespace Platform
