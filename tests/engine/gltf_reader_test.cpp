// Meshes from glTF files: what is taken from a file (nodes' transforms,
// materials' colours, normals made when missing), the same triangle from an
// embedded buffer, a separate .bin and a .glb, and one mesh asset shared by
// every renderer that names it. Broken files: content_errors_test.cpp.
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

std::string TriangleBytes() {
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t indices[4] = {0, 1, 2, 0};
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof positions);
    bytes.append(reinterpret_cast<const char*>(indices), sizeof indices);
    return bytes;
}

// The triangle as one .glb: its JSON without a URI, then the buffer.
std::string TriangleGlb() {
    std::string json = TriangleGltf({{std::string("\"uri\": \"") + TestSupport::kTriangleBuffer + "\", ", ""}});
    while (json.size() % 4) json += ' ';
    std::string bin = TriangleBytes();
    auto word = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    return word(0x46546C67u) + word(2) + word(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size())) +
           word(static_cast<std::uint32_t>(json.size())) + word(0x4E4F534Au) + json +
           word(static_cast<std::uint32_t>(bin.size())) + word(0x004E4942u) + bin;
}

struct Read {
    std::map<std::string, std::string> files;
    Engine::GltfMesh mesh;
    std::string where, why;
    bool operator()(const std::string& path, std::string_view bytes) {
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
        read.files["meshes/parts/t.bin"] = TriangleBytes();
        ASSERT_TRUE(read(c.path, c.bytes)) << read.where << ": " << read.why;
        ASSERT_EQ(read.mesh.vertices.size(), 3u);
        EXPECT_EQ(read.mesh.indices, (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_EQ(read.mesh.vertices[1].position[0], 1.0f);
        // No normals in the file: made from the triangle, which faces +z.
        EXPECT_FLOAT_EQ(read.mesh.vertices[0].normal[2], 1.0f);
        EXPECT_EQ(read.mesh.vertices[2].color[3], 1.0f) << "white where nothing colours it";
    }
}

TEST(GltfReader, NodesPlaceTheirPrimitivesAndMaterialsColourThem) {
    Read read;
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
    EXPECT_EQ(read.mesh.vertices[1].position[2], 5.0f);
    EXPECT_EQ(read.mesh.vertices[4].position[0], 1.0f);
    EXPECT_EQ(read.mesh.vertices[4].position[2], 0.0f);
    EXPECT_EQ(read.mesh.vertices[4].color[1], 0.5f);
    EXPECT_EQ(read.mesh.indices[3], 3) << "the second copy's indices follow its own vertices";
}

TEST(GltfReader, NodesInACycleAreRefusedNotFollowedForever) {
    Read read;
    EXPECT_FALSE(
        read("meshes/t.gltf", TriangleGltf({{R"("nodes": [{"mesh": 0}])",
                                             R"("nodes": [{"mesh": 0, "children": [1]}, {"children": [0]}])"}})));
    EXPECT_EQ(read.where.rfind("/nodes/", 0), 0u) << read.where;
}

TEST(MeshAssets, LoadedOnceAndSharedByEveryRendererThatNamesThem) {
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
        EXPECT_EQ(a->mesh.Get(), b->mesh.Get());
        EXPECT_EQ(a->mesh.Get()->Path(), "meshes/t.gltf");
        EXPECT_FLOAT_EQ(a->mesh.Get()->Radius(), 1.0f);
        world.Shutdown();
    }
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

}  // namespace
