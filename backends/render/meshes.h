#pragma once
// The built-in meshes a MeshRenderer names, generated at start-up: positions
// and normals in the object's local space (left-handed, +y up, +z forward).
// Sizes follow the content's colliders: a unit cube, a sphere of diameter 1,
// a cylinder of diameter 1 and height 1 standing on the y axis, a tooth as a
// rounded unit box, a paste tube lying along z (about 2 long, crimped at the
// front), a saw as a flat toothed disc of diameter 1.4 spinning about y, and
// a unit plane facing +y.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render_list.h"

namespace GlRender {

struct MeshData {
    // x y z nx ny nz per vertex.
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;

    std::size_t VertexCount() const { return vertices.size() / 6; }
};

// Flat-faced meshes (the cube, the plane) come as faces of one cell, and
// with one axis (x 0, y 1, z 2) cut into kFineCells slices: for a mesh long
// along that axis that a shader bends (a gum, a wide banner), which then
// curves smoothly instead of along its corners. The others are fine enough
// as they are.
inline constexpr int kFineCells = 48;
MeshData BuildMesh(Engine::MeshKind mesh, int longAxis = -1);
bool HasFineVariant(Engine::MeshKind mesh);

}  // namespace GlRender
