#pragma once
// A glTF 2.0 file of one triangle, its buffer embedded as a data URI:
// positions (0,0,0) (1,0,0) (0,1,0), then the indices 0 1 2. Tests break it
// by replacing parts of its text.
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

inline constexpr const char* kTriangleBuffer =
    "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA=";

inline std::string TriangleGltf(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string text = std::string(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
 "nodes": [{"mesh": 0}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
               {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
 "buffers": [{"uri": ")") +
                       kTriangleBuffer + R"(", "byteLength": 44}]})";
    for (const auto& [from, to] : edits) {
        std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace TestSupport
