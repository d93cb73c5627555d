#pragma once
// The content check behind the runner's --check-content.
#include <cstddef>
#include <string>
#include <vector>

namespace Engine {

// What the game's code needs of the content beyond what the files say about
// themselves: without these the files load cleanly and the game still cannot
// be played (it stays on the boot scene, a level never starts, ...).
struct ContentNeeds {
    struct Kind {
        std::string kind;  // a registered component kind (or one derived from it) somewhere in the scene
        std::string what;  // what it is for, for the error line
    };
    std::vector<Kind> boot;    // the scene at build index 0
    std::vector<Kind> levels;  // every later scene of the build list
    struct NamedAsset {
        std::string name;  // as code loads it (resources/<name>.json)
        std::string kind;
    };
    std::vector<NamedAsset> assets;
};

// What was checked, for the line the runner prints when all is well.
struct CheckCounts {
    std::size_t scenes = 0;   // entries of the build list
    std::size_t samples = 0;  // entries of the samples list
    std::size_t prefabs = 0;  // prefab files under prefabs/
    std::size_t assets = 0;   // asset files loaded, by reference or under resources/
};

// Builds, in a world of its own and without running any hook, every scene of
// the manifest with every prefab and asset they reach, plus every file under
// resources/ and prefabs/ (code loads those by name or path), and checks the
// needs. Each problem is logged as one error line; returns how many distinct
// problems there were. Memory stays bounded however long the build list:
// each scene is unloaded once checked, and a file named by several entries
// is built once.
int CheckContent(const std::string& contentDir, const ContentNeeds& needs = {}, CheckCounts* counts = nullptr);

}  // namespace Engine
