// Feeds arbitrary bytes to the content loader as one file of a small content
// folder (the first byte picks which: the level, a prefab, an asset or the
// manifest), then builds the scene, instantiates the prefab, loads the asset
// and copies the level's objects, with every kind of the game registered. Bad
// content must only ever give error lines: no crash, no exception, no
// sanitizer finding. No hook runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/registration.h"
#include "engine/content_loader.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

namespace fs = std::filesystem;

struct File {
    const char* path;
    const char* text;  // what it holds when the input is another file
};

// Small but real: the files point at each other, so a fuzzed one is reached
// from the others too.
const File kFiles[] = {
    {"scenes/level.json",
     R"({"objects": [{"name": "System", "components": [{"type": "MonoDI"}, {"type": "WaitSystem"}]},
                     {"prefab": "prefabs/p.json", "name": "Tooth", "position": [1, 0, 2],
                      "override": {"MeshRenderer": {"mesh": "meshes/m.gltf"}}},
                     {"name": "Gum", "components": [{"type": "MeshRenderer", "material": "assets/a.json"}]}]})"},
    {"prefabs/p.json",
     R"({"root": {"name": "P", "components": [{"type": "MeshRenderer", "mesh": "meshes/m.gltf", "material": "assets/a.json"},
                                             {"type": "BoxCollider", "isTrigger": true}],
                  "children": [{"name": "Child", "components": [{"type": "ParticleSystem", "emissionRate": 5}]}]}})"},
    {"assets/a.json", R"({"type": "Material", "shader": "lit", "color": [1, 0.5, 0.5, 1]})"},
    {"build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"},
                                  {"name": "Level", "path": "scenes/level.json"}]})"},
};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

fs::path g_dir;

void Write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::SetLogSink([](Platform::LogLevel, std::string_view) {});
    RegisterAllKinds();
    // Files in memory where there is such a place: a run writes thousands.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string dir = (base / "tp-content-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    g_dir = dir;
    for (const char* folder : {"scenes", "prefabs", "assets"}) fs::create_directories(g_dir / folder);
    Write(g_dir / "scenes/boot.json", R"({"objects": [{"name": "Boot"}]})");
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t fuzzed = data[0] % kFileCount;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Every file is written each time, so that each input runs on its own.
    for (std::size_t i = 0; i < kFileCount; ++i) Write(g_dir / kFiles[i].path, i == fuzzed ? text : kFiles[i].text);

    Engine::World world;
    {
        Engine::JsonContent content(g_dir.string(), world);
        world.SetContent(&content);
        content.BuildScene(1);
        std::vector<Platform::GameObject*> roots = world.Roots();
        for (Platform::GameObject* root : roots) content.BuildCopy(*root, nullptr);
        content.BuildPrefab("prefabs/p.json", nullptr);
        content.LoadAsset("assets/a.json");
        // The objects go before the assets they point to.
        world.Shutdown();
        world.SetContent(nullptr);
    }
    return 0;
}
