// Meshes from glTF files: what is taken from a file (nodes' transforms,
// materials' colours, normals made when missing, quantised positions and
// strips), the same triangle from an embedded buffer, a separate .bin and a
// .glb, and one mesh asset shared by every renderer that names it. Broken
// files: content_errors_test.cpp, and the quantised accessors here.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/content_loader.h"
#include "engine/gltf_reader.h"
#include "engine/log.h"
#include "engine/registration.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "tests/support/TempContent.h"
#include "tests/support/TriangleGltf.h"

namespace {

using TestSupport::TriangleGltf;

// Makes small glTF documents as strings, passes them to Engine::ReadGltf, and checks either the
// mesh that comes out or the place and reason of the refusal. Documents start from TriangleGltf or
// Square, and the cases alter them by replacing text, so the exact spelling of that JSON matters.
// Read serves buffers from a map in place of a directory and keeps the outcome of a read. The
// bytes made here are the triangle's buffer, shared by the separate and binary forms. The mesh
// asset test goes through JsonContent instead, to check that renderers share one mesh.
std::string TriangleBytes() {
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The fourth index is padding: 36 bytes of positions and 8 of indices make 44, a multiple of
    // four as a .glb chunk needs. Three indices would make 42.
    const std::uint16_t indices[4] = {0, 1, 2, 0};
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof positions);
    bytes.append(reinterpret_cast<const char*>(indices), sizeof indices);
    return bytes;
}

// The triangle as one .glb: its JSON without a URI, then the buffer.
std::string TriangleGlb() {
    // The edit removes the whole property with its trailing comma and space, so what is left is
    // still valid JSON. The loop then pads with spaces, which JSON ignores, because this chunk's
    // length must be a multiple of four too.
    std::string json = TriangleGltf({{std::string("\"uri\": \"") + TestSupport::kTriangleBuffer + "\", ", ""}});
    while (json.size() % 4) json += ' ';
    std::string bin = TriangleBytes();
    // Copies the number in the machine's own byte order, which matches the format's on a
    // little-endian machine.
    auto word = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The total covers the 12-byte header, 8 bytes before each chunk and both bodies: with the
    // 44-byte buffer, 72 plus the padded JSON. Before each body come its length and then its type.
    return word(0x46546C67u) + word(2) + word(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size())) +
           word(static_cast<std::uint32_t>(json.size())) + word(0x4E4F534Au) + json +
           word(static_cast<std::uint32_t>(bin.size())) + word(0x004E4942u) + bin;
}

// One read and its outcome. Use a fresh one for each document, so that no mesh or error text is
// left from the one before.
struct Read {
    std::map<std::string, std::string> files;
    Engine::GltfMesh mesh;
    std::string where, why;
    bool operator()(const std::string& path, std::string_view bytes) {
        // The keys of files are paths as the reader asks for them, already joined to the
        // document's directory. A missing file is reported through problem and false, as a failed
        // read would be.
        Engine::ContentFileReader read = [this](const std::string& relative, std::string& out, std::string& problem) {
            auto it = files.find(relative);
            if (it == files.end()) {
                problem = "no file " + relative;
                return false;
            }
            out = it->second;
            return true;
        };
        return Engine::ReadGltf(path, bytes, read, mesh, where, why);
    }
};

TEST(GltfReader, OneTriangleFromAnEmbeddedASeparateAndABinaryBuffer) {
    struct Case {
        const char* name;
        std::string path, bytes;
    };
    const Case cases[] = {
        {"embedded", "meshes/t.gltf", TriangleGltf()},
        {"separate", "meshes/t.gltf", TriangleGltf({{TestSupport::kTriangleBuffer, "parts/t.bin"}})},
        {"binary", "meshes/t.glb", TriangleGlb()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read read;
        // The URI parts/t.bin inside meshes/t.gltf resolves to this key. The entry is there for
        // all the cases, though only the separate one names it.
        read.files["meshes/parts/t.bin"] = TriangleBytes();
        ASSERT_TRUE(read(c.path, c.bytes)) << read.where << ": " << read.why;
        ASSERT_EQ(read.mesh.vertices.size(), 3u);
        // The buffer's fourth index is padding and must not turn up here.
        EXPECT_EQ(read.mesh.indices, (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_EQ(read.mesh.vertices[1].position[0], 1.0f);
        // No normals in the file: made from the triangle, which faces +z.
        EXPECT_FLOAT_EQ(read.mesh.vertices[0].normal[2], 1.0f);
        EXPECT_EQ(read.mesh.vertices[2].color[3], 1.0f) << "white where nothing colours it";
    }
}

TEST(GltfReader, NodesPlaceTheirPrimitivesAndMaterialsColourThem) {
    Read read;
    // Node 0 carries no mesh and only moves its child, node 1; node 2 is a second root. Both 1 and
    // 2 draw mesh 0, so vertices 0 to 2 come from node 1 and 3 to 5 from node 2.
    std::string text = TriangleGltf({
        {R"("nodes": [{"mesh": 0}])",
         R"("nodes": [{"children": [1], "translation": [0, 0, 5]}, {"mesh": 0, "scale": [2, 2, 2]}, {"mesh": 0}])"},
        {R"("scenes": [{"nodes": [0]}])", R"("scenes": [{"nodes": [0, 2]}])"},
        {R"("indices": 1})", R"("indices": 1, "material": 0})"},
        {R"("meshes")", R"("materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0, 1]}}], "meshes")"},
    });
    ASSERT_TRUE(read("meshes/t.gltf", text)) << read.where << ": " << read.why;
    ASSERT_EQ(read.mesh.vertices.size(), 6u) << "one primitive drawn by two nodes";
    // Child of a node moved 5 along z, scaled by its own 2.
    EXPECT_EQ(read.mesh.vertices[1].position[0], 2.0f);
    // The vertex (1, 0, 0) is scaled to (2, 0, 0) and then moved to (2, 0, 5). With the parent's
    // move applied before the child's scale, z would be 10.
    EXPECT_EQ(read.mesh.vertices[1].position[2], 5.0f);
    EXPECT_EQ(read.mesh.vertices[4].position[0], 1.0f);
    EXPECT_EQ(read.mesh.vertices[4].position[2], 0.0f);
    // The material's factor ends up in the vertex colours, its green of 0.5 unchanged.
    EXPECT_EQ(read.mesh.vertices[4].color[1], 0.5f);
    EXPECT_EQ(read.mesh.indices[3], 3) << "the second copy's indices follow its own vertices";
}

// A unit square of quantised positions (x and y 0 or `one`, as
// `component`), scaled by its node, drawn as a strip of two runs joined by
// repeated indices (bytes): 0 1 2, then 1 3 2 after the join.
struct QuantisedSquare {
    // The document names its buffer q.bin, so a test has to serve bin under that name in the
    // document's directory.
    std::string gltf, bin;
};
// The JSON spelling below is what the malformed cases search for; changing even a space in it can
// break their edits.
QuantisedSquare Square(int component, bool normalized, int one) {
    // Everything but the two byte types is taken as two bytes wide, so pass only byte or short
    // types.
    const int size = component == 5120 || component == 5121 ? 1 : 2;
    // Four values are written for each vertex, x, y, z and a zero, so that every vertex starts on
    // a multiple of four bytes.
    const int stride = size == 1 ? 4 : 8;
    std::string bin;
    for (int v = 0; v < 4; ++v) {
        // Bit 0 of v picks x and bit 1 picks y: 0 is (0, 0), 1 is (one, 0), 2 is (0, one) and 3 is
        // (one, one).
        const int xyz[4] = {v & 1 ? one : 0, v & 2 ? one : 0, 0, 0};
        for (int c : xyz) {
            // Going through the unsigned type gives the two's complement bits, written low byte
            // first whatever the machine: 32767 becomes FF 7F. A one-byte component keeps just the
            // low byte.
            auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(c));
            bin += static_cast<char>(u & 0xFF);
            if (size == 2) bin += static_cast<char>(u >> 8);
        }
    }
    // Nine indices and three bytes of padding. The strip's seven triangles are 0 1 2, five without
    // area, and 1 3 2. The last starts at position 6, an even one, so its winding is kept; with
    // one repeat fewer it would start at 5 and be flipped.
    const unsigned char strip[12] = {0, 1, 2, 2, 1, 1, 1, 3, 2, 0, 0, 0};
    bin.append(reinterpret_cast<const char*>(strip), sizeof strip);
    std::string n = normalized ? "true" : "false";
    std::string gltf = R"({"asset": {"version": "2.0"}, "extensionsRequired": ["KHR_mesh_quantization"],
 "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0, "scale": [2, 2, 2]}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "mode": 5}]}],
 "accessors": [{"bufferView": 0, "componentType": )" +
                       std::to_string(component) + R"(, "normalized": )" + n +
                       R"(, "count": 4, "type": "VEC3"},
               {"bufferView": 1, "componentType": 5121, "count": 9, "type": "SCALAR"}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" +
                       std::to_string(4 * stride) + R"(, "byteStride": )" + std::to_string(stride) +
                       R"(},
                 {"buffer": 0, "byteOffset": )" +
                       std::to_string(4 * stride) + R"(, "byteLength": 9}],
 "buffers": [{"uri": "q.bin", "byteLength": )" +
                       std::to_string(bin.size()) + "}]}";
    return {gltf, bin};
}

TEST(GltfReader, QuantisedPositionsAndAStripOfByteIndices) {
    struct Case {
        const char* name;
        int component;
        bool normalized;
        int one;
    };
    // The value in one is whatever decodes to 1 for that type: 127 or 32767 when normalised, plain
    // 1 otherwise. The node's scale of 2 then puts the far corner at (2, 2) in every case.
    const Case cases[] = {
        {"normalised bytes", 5120, true, 127},
        {"normalised shorts", 5122, true, 32767},
        {"plain shorts, sized by the node", 5122, false, 1},
        {"plain unsigned bytes", 5121, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuantisedSquare square = Square(c.component, c.normalized, c.one);
        Read read;
        read.files["meshes/q.bin"] = square.bin;
        ASSERT_TRUE(read("meshes/q.gltf", square.gltf)) << read.where << ": " << read.why;
        ASSERT_EQ(read.mesh.vertices.size(), 4u);
        EXPECT_EQ(read.mesh.vertices[3].position[0], 2.0f);
        EXPECT_EQ(read.mesh.vertices[3].position[1], 2.0f);
        // Ignoring the stride would show here: with bytes packed by threes, vertex 1 would start
        // one byte early and its x would land in y.
        EXPECT_EQ(read.mesh.vertices[1].position[1], 0.0f);
        // The join's triangles without area are left out; the second run's
        // triangle winds as the first does, so both face +z.
        EXPECT_EQ(read.mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 1, 3, 2}));
        // Vertex 3 belongs to the second triangle alone, so a flipped winding would give it -1.
        for (const auto& v : read.mesh.vertices) EXPECT_FLOAT_EQ(v.normal[2], 1.0f);
    }
}

// Quantised accessors the file gets wrong: refused at the element that is
// wrong, never read as something else.
TEST(GltfReader, MalformedQuantisedAccessorsAreRefusedWhereTheyAre) {
    // The edits are pairs of text to find and text to put in its place; where must match exactly,
    // why only as a part of the message.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* where;
        const char* why;
    };
    // Each case should break one thing only. The 32-bit positions, for example, drop to one
    // element of 12 bytes, which fits the 16-byte view, so the type is what gets refused. Five
    // elements at a stride of 4 need 19 bytes and do not fit.
    const Case cases[] = {
        {"normalized not a boolean",
         {{R"("normalized": true)", R"("normalized": 1)"}},
         "/accessors/0/normalized",
         "expected true or false"},
        {"normalised floats",
         {{R"("componentType": 5120, "normalized": true)", R"("componentType": 5126, "normalized": true)"}},
         "/accessors/0/normalized",
         "only integers of a byte or two are normalised"},
        {"normalised indices",
         {{R"("componentType": 5121, "count": 9)", R"("componentType": 5121, "normalized": true, "count": 9)"}},
         "/accessors/1",
         "indices are not normalised"},
        {"normals as plain bytes",
         {{R"("POSITION": 0})", R"("POSITION": 0, "NORMAL": 2})"},
          {R"(, "count": 9, "type": "SCALAR"})",
           R"(, "count": 9, "type": "SCALAR"}, {"bufferView": 0, "componentType": 5120, "count": 4, "type": "VEC3"})"}},
         "/accessors/2",
         "NORMAL must be floats or integers of a byte or two, normalised"},
        {"positions as 32-bit integers",
         {{R"("componentType": 5120, "normalized": true, "count": 4)", R"("componentType": 5125, "count": 1)"}},
         "/accessors/0",
         "POSITION must be floats or integers of a byte or two"},
        {"more elements than the view holds",
         {{R"("count": 4, "type": "VEC3")", R"("count": 5, "type": "VEC3")"}},
         "/accessors/0",
         "5 elements reach past its buffer view (16 bytes)"},
        {"a strip of two indices",
         {{R"("count": 9, "type": "SCALAR")", R"("count": 2, "type": "SCALAR")"}},
         "/meshes/0/primitives/0",
         "a strip needs at least 3 indices"},
        {"a fan", {{R"("mode": 5)", R"("mode": 6)"}}, "/meshes/0/primitives/0/mode", "only triangles are drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting point is the normalised byte square that the previous test reads
        // successfully, so a refusal comes from the edits.
        QuantisedSquare square = Square(5120, true, 127);
        for (const auto& [from, to] : c.edits) {
            std::size_t at = square.gltf.find(from);
            // Without this check an edit that no longer matches would go unnoticed, and the case
            // would be tried on an unaltered file.
            ASSERT_NE(at, std::string::npos) << from;
            square.gltf.replace(at, from.size(), to);
        }
        Read read;
        read.files["meshes/q.bin"] = square.bin;
        EXPECT_FALSE(read("meshes/q.gltf", square.gltf));
        EXPECT_EQ(read.where, c.where);
        EXPECT_NE(read.why.find(c.why), std::string::npos) << read.why;
    }
}

TEST(GltfReader, NodesInACycleAreRefusedNotFollowedForever) {
    Read read;
    EXPECT_FALSE(
        read("meshes/t.gltf", TriangleGltf({{R"("nodes": [{"mesh": 0}])",
                                             R"("nodes": [{"mesh": 0, "children": [1]}, {"children": [0]}])"}})));
    // A prefix test: the error may name either node of the cycle, 0 or 1.
    EXPECT_EQ(read.where.rfind("/nodes/", 0), 0u) << read.where;
}

TEST(MeshAssets, LoadedOnceAndSharedByEveryRendererThatNamesThem) {
    // The scene uses no kind beyond MeshRenderer, so the engine's own kinds are enough.
    Engine::RegisterEngineKinds();
    TestSupport::TempContent dir({
        {"build.json", R"({"scenes": [{"name": "Level", "path": "scenes/level.json"}]})"},
        {"scenes/level.json", R"({"objects": [
            {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "meshes/t.gltf"}]},
            {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "meshes/../meshes/t.gltf"}]}]})"},
        {"meshes/t.gltf", TriangleGltf()},
    });
    Engine::LogCapture log;
    Engine::World world;
    {
        Engine::JsonContent content(dir.Dir(), world);
        ASSERT_TRUE(content.BuildScene(0));
        auto* a = Platform::Scenes::Find("A")->GetComponent<Platform::MeshRenderer>();
        auto* b = Platform::Scenes::Find("B")->GetComponent<Platform::MeshRenderer>();
        ASSERT_NE(a->mesh.Get(), nullptr);
        // The two renderers spell the path differently, B with a detour through "..", yet both
        // must hold the same object and not an equal copy.
        EXPECT_EQ(a->mesh.Get(), b->mesh.Get());
        EXPECT_EQ(a->mesh.Get()->Path(), "meshes/t.gltf");
        // Measured from the mesh's origin: the corners (1, 0, 0) and (0, 1, 0) lie at distance 1.
        // A sphere around the triangle's middle would be smaller.
        EXPECT_FLOAT_EQ(a->mesh.Get()->Radius(), 1.0f);
        world.Shutdown();
    }
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

}  // namespace
