#include "engine/content_check.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "engine/render_list.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace Engine {

namespace {

namespace fs = std::filesystem;

// The .json files under contentDir/folder, content-relative, sorted so the
// check reports in the same order on every machine.
std::vector<std::string> FilesUnder(const std::string& contentDir, const char* folder,
                                    std::initializer_list<const char*> extensions = {".json"}) {
    std::vector<std::string> out;
    fs::path base = fs::path(contentDir.empty() ? "." : contentDir);
    std::error_code ec;
    if (!fs::is_directory(base / folder, ec)) return out;
    fs::recursive_directory_iterator it(base / folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        for (const char* extension : extensions)
            if (it->path().extension() == extension)
                out.push_back(it->path().lexically_relative(base).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Adds every sound the sound's layers reach, each once, to used.
void AddLayersOf(const Sound& sound, std::vector<const Sound*>& used) {
    for (const auto& layer : sound.layers) {
        const Sound* l = layer.Get();
        if (!l || std::find(used.begin(), used.end(), l) != used.end()) continue;
        used.push_back(l);
        AddLayersOf(*l, used);
    }
}

// The names of every kind present in the loaded scene, with their bases.
std::set<std::string> KindsIn(const World& world) {
    std::set<std::string> kinds;
    // The walk uses its own stack instead of recursion, so deeply nested objects cost heap and not
    // call stack. The order of visits does not matter, since the result is a set.
    std::vector<const Platform::GameObject*> stack(world.Roots().begin(), world.Roots().end());
    while (!stack.empty()) {
        const Platform::GameObject* o = stack.back();
        stack.pop_back();
        // Adding the base classes as well lets a need that names a base kind be met by a component
        // of a derived kind.
        for (const auto& c : o->Components())
            for (const Platform::ClassInfo* cls = c->Class(); cls; cls = cls->base) kinds.insert(cls->name);
        for (const Platform::GameObject* child : o->Children()) stack.push_back(child);
    }
    return kinds;
}

// Logs and counts together, as the loader's ReportLine does, so the total at the end covers both
// sources. Unlike ReportLine it does not drop repeated lines.
void Problem(World& world, const std::string& line) {
    Platform::Log::Error(line);
    world.CountError();
}

std::string PathOf(const Platform::GameObject& object) {
    std::string path = object.Name();
    for (const Platform::GameObject* o = object.Parent(); o; o = o->Parent()) path = o->Name() + "/" + path;
    return path;
}

// Every image whose sprite is not a built-in shape finds it in the atlas of
// its nearest canvas: otherwise it would draw nothing.
void CheckSprites(World& world, const std::string& file, const Platform::GameObject& root) {
    std::vector<std::pair<const Platform::GameObject*, const Platform::SpriteAtlas*>> stack{{&root, nullptr}};
    while (!stack.empty()) {
        auto [o, atlas] = stack.back();
        stack.pop_back();
        if (auto* canvas = o->GetComponent<Platform::Canvas>()) atlas = canvas->sprites.Get();
        for (const auto& c : o->Components()) {
            auto* image = dynamic_cast<const Platform::Image*>(c.get());
            if (!image || ShapeKindFromName(image->sprite) != ShapeKind::Sprite) continue;
            if (!atlas)
                Problem(world, file + ": " + PathOf(*o) + ": the image's sprite \"" + image->sprite +
                                   "\" needs an atlas (the canvas's \"sprites\")");
            else if (!atlas->Find(image->sprite))
                Problem(world, file + ": " + PathOf(*o) + ": the image's sprite \"" + image->sprite + "\" is not in " +
                                   atlas->Path());
        }
        for (const Platform::GameObject* child : o->Children()) stack.push_back({child, atlas});
    }
}

}  // namespace

int CheckContent(const std::string& contentDir, const ContentNeeds& needs, CheckCounts* counts) {
    World world;
    int errors = 0;
    try {
        JsonContent content(contentDir, world);
        content.ReportEachErrorOnce(true);
        world.SetContent(&content);
        const std::vector<SceneEntry>& levels = content.BuildList();
        const std::vector<SceneEntry>& samples = content.SampleList();
        // Each file once, however many entries name it; what it holds is
        // kept for the needs of every entry.
        std::map<std::string, std::set<std::string>> built;
        auto check = [&](std::size_t index, const SceneEntry& entry) -> const std::set<std::string>& {
            auto known = built.find(entry.path);
            if (known != built.end()) return known->second;
            content.BuildScene(static_cast<int>(index));
            std::set<std::string>& kinds = built[entry.path];
            kinds = KindsIn(world);
            for (const Platform::GameObject* root : world.Roots())
                CheckSprites(world, content.DisplayPath(entry.path), *root);
            // Unloaded before the next, so a long build list costs one scene
            // at a time.
            world.Shutdown();
            content.ReleaseScene(static_cast<int>(index));
            return kinds;
        };
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const std::set<std::string>& kinds = check(i, levels[i]);
            for (const ContentNeeds::Kind& need : i == 0 ? needs.boot : needs.levels)
                if (!kinds.count(need.kind))
                    Problem(world, content.DisplayPath(levels[i].path) + ": " +
                                       (i == 0 ? "the boot scene" : "a level") + " needs a " + need.kind + " (" +
                                       need.what + ") and this scene has none");
        }
        // The boot scene leads to the first level: a list without one loads
        // nothing to play.
        if (levels.size() == 1)
            Problem(world, content.DisplayPath("build.json") +
                               ": the build list has no level after the boot scene (the game needs one to play)");
        for (std::size_t i = 0; i < samples.size(); ++i) check(levels.size() + i, samples[i]);
        for (const std::string& file : FilesUnder(contentDir, "resources")) content.LoadAsset(file);
        for (const ContentNeeds::NamedAsset& need : needs.assets) {
            Platform::Asset* asset = content.LoadAsset(need.name);
            const Platform::ClassInfo* kind = Platform::FindClass(need.kind);
            if (asset && kind && !(asset->Class() && asset->Class()->DerivesFrom(kind)))
                Problem(world, content.DisplayPath("resources/" + need.name + ".json") + ": the game loads \"" +
                                   need.name + "\" as a " + need.kind + ", and this is a " +
                                   (asset->Class() ? asset->Class()->name : std::string("?")));
        }
        std::vector<std::string> prefabs = FilesUnder(contentDir, "prefabs");
        for (const std::string& file : prefabs) {
            if (const Platform::GameObject* root = content.BuildPrefab(file, nullptr))
                CheckSprites(world, content.DisplayPath(file), *root);
            world.Shutdown();
        }
        // A mesh no scene draws yet is checked too.
        for (const std::string& file : FilesUnder(contentDir, "meshes", {".gltf", ".glb"})) content.LoadAsset(file);
        // Sounds are played by name, so no scene mentions them either; their
        // values are checked as the audio service checks them when it loads.
        // A layer (a file below sounds/) is checked with the sounds that mix
        // it in, so each problem is said once; one that no sound uses, on
        // its own.
        std::vector<std::string> sounds = FilesUnder(contentDir, "sounds");
        auto isLayer = [](const std::string& f) {
            return f.find('/', std::string("sounds/").size()) != std::string::npos;
        };
        std::stable_partition(sounds.begin(), sounds.end(), [&](const std::string& f) { return !isLayer(f); });
        std::vector<const Sound*> used;
        for (const std::string& file : sounds) {
            auto* sound = dynamic_cast<Sound*>(content.LoadAsset(file));
            if (!sound || (isLayer(file) && std::find(used.begin(), used.end(), sound) != used.end())) continue;
            for (const std::string& problem : CheckSound(*sound))
                Problem(world, content.DisplayPath(file) + ": " + problem);
            AddLayersOf(*sound, used);
        }
        errors = world.ErrorCount();
        if (counts) {
            counts->scenes = levels.size();
            counts->samples = samples.size();
            counts->prefabs = prefabs.size();
            counts->assets = content.AssetCount();
        }
        // The objects go before the assets they point to.
        world.Shutdown();
        world.SetContent(nullptr);
    } catch (const std::exception& e) {
        Platform::Log::Error("content check of " + contentDir + " stopped: " + e.what());
        errors = world.ErrorCount() + 1;
    }
    return errors;
}

}  // namespace Engine
