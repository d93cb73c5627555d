/*
 * Both components copy their fields and the centre object's position into a material on every
 * Update, with no caching, so a value changed at run time takes effect on the next one. They
 * differ only in the shape parameter they send.
 */
#include "gameplay/RoundMesh.h"

namespace Template::Effects::Shaders {

namespace {
// The parent-relative position, as the shader's centre expects it.
Platform::Vector4 CenterOf(const Platform::Ref<Platform::GameObject>& center) {
    return Platform::Vector4(center->GetTransform().LocalPosition(), 0);
}
}  // namespace

void RoundMesh::Update() {
    Platform::Vector4 center = CenterOf(Center);
    // The property names must match those the shader declares. Components that point to one
    // material overwrite each other's values here.
    Material->SetVector("_Center", center);
    Material->SetVector("_Direction", Platform::Vector4(Direction, 0));
    Material->SetFloat("_Power", Power);
}

void RoundMeshV2::Update() {
    Platform::Vector4 center = CenterOf(Center);
    Material->SetVector("_Center", center);
    Material->SetFloat("_Power", Power);
    Material->SetFloat("_Offset", Offset);
}

}  // namespace Template::Effects::Shaders
