/*
 * Copies the centre object's position and the bend settings into a material every frame. The first
 * write goes by property name and keeps the places returned; later frames write straight to those
 * places.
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
    Platform::Material& m = *Material;
    // If Material is pointed at another one, this fails and the names are looked up again below.
    if (_fed.Holds(m)) {
        m.SetVector(_fed.id[0], center);
        m.SetVector(_fed.id[1], Platform::Vector4(Direction, 0));
        m.SetFloat(_fed.id[2], Power);
        return;
    }
    _fed.id[0] = m.SetVector("_Center", center);
    _fed.id[1] = m.SetVector("_Direction", Platform::Vector4(Direction, 0));
    _fed.id[2] = m.SetFloat("_Power", Power);
    _fed.material = &m;
}

void RoundMeshV2::Update() {
    Platform::Vector4 center = CenterOf(Center);
    Platform::Material& m = *Material;
    if (_fed.Holds(m)) {
        m.SetVector(_fed.id[0], center);
        m.SetFloat(_fed.id[1], Power);
        m.SetFloat(_fed.id[2], Offset);
        return;
    }
    // The slots must match the branch above: 1 is the power here, but the direction in RoundMesh.
    _fed.id[0] = m.SetVector("_Center", center);
    _fed.id[1] = m.SetFloat("_Power", Power);
    _fed.id[2] = m.SetFloat("_Offset", Offset);
    _fed.material = &m;
}

}  // namespace Template::Effects::Shaders
