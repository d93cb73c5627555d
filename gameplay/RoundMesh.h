#pragma once
// Feed a bend material its parameters every frame: the centre of the bend
// from a scene object, with its strength and shape, so that moving the centre
// object moves the bend. The material's shader does the bending.
#include "platform/rendering.h"
#include "platform/scene.h"

namespace Template::Effects::Shaders {

// The places of the properties a bend feeder writes, found by name in the
// first frame a material is fed and kept while it feeds the same material
// (materials are the content's, kept for the session, so the address names
// one; the count check keeps a place inside the material all the same).
template <int N>
struct FedProperties {
    const Platform::Material* material = nullptr;
    Platform::Material::PropertyId id[N];

    bool Holds(const Platform::Material& m) const {
        if (material != &m) return false;
        for (const Platform::Material::PropertyId& p : id)
            if (p.index >= m.PropertyCount()) return false;
        return true;
    }
};

// Writes "_Center" (the centre object's position relative to its parent,
// w = 0), "_Direction" (w = 0) and "_Power".
class RoundMesh : public Platform::Component {
public:
    void Update() override;

    Platform::Ref<Platform::GameObject> Center;
    Platform::Ref<Platform::Material> Material;
    float Power = 0;
    Platform::Vector3 Direction{0, 0, 0};

    static void Describe(Platform::ClassBuilder<RoundMesh>& c) {
        c.Field<&RoundMesh::Center>("Center");
        c.Field<&RoundMesh::Material>("Material");
        c.Field<&RoundMesh::Power>("Power");
        c.Field<&RoundMesh::Direction>("Direction");
    }

private:
    FedProperties<3> _fed;
};

// Writes "_Center" (as RoundMesh), "_Power" and "_Offset".
class RoundMeshV2 : public Platform::Component {
public:
    void Update() override;

    Platform::Ref<Platform::GameObject> Center;
    Platform::Ref<Platform::Material> Material;
    float Power = 0;
    float Offset = 0;

    static void Describe(Platform::ClassBuilder<RoundMeshV2>& c) {
        c.Field<&RoundMeshV2::Center>("Center");
        c.Field<&RoundMeshV2::Material>("Material");
        c.Field<&RoundMeshV2::Power>("Power");
        c.Field<&RoundMeshV2::Offset>("Offset");
    }

private:
    FedProperties<3> _fed;
};

}  // namespace Template::Effects::Shaders
