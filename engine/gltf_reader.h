#pragma once
// Reads a glTF 2.0 file (a .gltf with embedded or separate buffers, or a
// .glb) into a mesh's vertices and indices. Our own reader on the JSON
// library the content already uses: tinygltf would do the same with 150 KB
// more WebAssembly (52 KB gzipped) in the browser's download.
//
// What is taken: the default scene's nodes (every root node when there is
// no scene) with their transforms, each primitive of triangles (a list or a
// strip) with its positions, normals (made from the triangles when
// missing), two UV sets, vertex colours and its material's base colour,
// folded into the colours; attributes as floats or as integers
// (KHR_mesh_quantization: normalised, or for positions and UVs also plain
// integers that the node's scale turns into sizes).
// Not taken: textures, skins, morph targets, animations, cameras.
//
// A content file is outside input: buffers are read only through `read`,
// which the content loader confines to the content folder; a URI that
// leaves the file's folder, an accessor that reaches past its buffer, a
// count past the limits below or an index past the vertices is refused
// with the JSON pointer of the offending element.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rendering.h"

namespace Engine {

// 16-bit indices: a mesh has at most this many vertices.
inline constexpr std::size_t kMostMeshVertices = 65535;
inline constexpr std::size_t kMostMeshIndices = 3u << 20;

struct GltfMesh {
    std::vector<Platform::MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// Reads a file of the content folder by its content-relative path; false
// with why when it is missing or refused.
using ContentFileReader = std::function<bool(const std::string& relative, std::string& bytes, std::string& why)>;

// `relative` is the file's content-relative path (its folder is where
// buffer URIs are looked up). On failure `where` is a JSON pointer into the
// file ("" for the whole file) and `why` says what is wrong.
bool ReadGltf(const std::string& relative, std::string_view bytes, const ContentFileReader& read, GltfMesh& out,
              std::string& where, std::string& why);

}  // namespace Engine
