#pragma once
// Feed a bend material its parameters every frame: the centre of the bend
// from a scene object, with its strength and shape, so that moving the centre
// object moves the bend. The material's shader does the bending.
#include "platform/rendering.h"
#include "platform/scene.h"

namespace Template::Effects::Shaders {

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
};

}  // namespace Template::Effects::Shaders
