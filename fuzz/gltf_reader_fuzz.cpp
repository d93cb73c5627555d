// Feeds arbitrary bytes to the glTF reader as a mesh file of the content
// (the first byte's low bit picks a .gltf or a .glb), with one buffer file
// beside it ("b.bin", a triangle's 44 bytes) for URIs that name one. A
// broken file must only ever be refused with a reason: no crash, no
// exception, no sanitizer finding, no read outside the buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gltf_reader.h"

namespace {

const std::string kBuffer = [] {
    // Positions (0,0,0) (1,0,0) (0,1,0), indices 0 1 2, two bytes of padding.
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t indices[4] = {0, 1, 2, 0};
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof positions);
    bytes.append(reinterpret_cast<const char*>(indices), sizeof indices);
    return bytes;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string path = data[0] & 1 ? "meshes/m.glb" : "meshes/m.gltf";
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Engine::ContentFileReader read = [](const std::string& relative, std::string& out, std::string& why) {
        if (relative != "meshes/b.bin") {
            why = "no such file";
            return false;
        }
        out = kBuffer;
        return true;
    };
    Engine::GltfMesh mesh;
    std::string where, why;
    if (Engine::ReadGltf(path, bytes, read, mesh, where, why)) {
        // What a renderer would do with the result: every index names a vertex.
        for (std::uint16_t i : mesh.indices)
            if (i >= mesh.vertices.size()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    return 0;
}
