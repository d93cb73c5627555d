#include "engine/content_check.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "platform/log.h"

namespace Engine {

namespace {

namespace fs = std::filesystem;

// The .json files under contentDir/folder, content-relative, sorted so the
// check reports in the same order on every machine.
std::vector<std::string> JsonFilesUnder(const std::string& contentDir, const char* folder) {
    std::vector<std::string> out;
    fs::path base = fs::path(contentDir.empty() ? "." : contentDir);
    std::error_code ec;
    if (!fs::is_directory(base / folder, ec)) return out;
    fs::recursive_directory_iterator it(base / folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && it->path().extension() == ".json")
            out.push_back(it->path().lexically_relative(base).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

int CheckContent(const std::string& contentDir) {
    World world;
    int errors = 0;
    try {
        JsonContent content(contentDir, world);
        content.ReportEachErrorOnce(true);
        world.SetContent(&content);
        int scenes = static_cast<int>(content.BuildList().size() + content.SampleList().size());
        for (int i = 0; i < scenes; ++i) content.BuildScene(i);
        for (const std::string& file : JsonFilesUnder(contentDir, "resources")) content.LoadAsset(file);
        for (const std::string& file : JsonFilesUnder(contentDir, "prefabs")) content.BuildPrefab(file, nullptr);
        // Sounds are played by name, so no scene mentions them either; their
        // values are checked as the audio service checks them when it loads.
        for (const std::string& file : JsonFilesUnder(contentDir, "sounds")) {
            auto* sound = dynamic_cast<Sound*>(content.LoadAsset(file));
            if (!sound) continue;
            for (const std::string& problem : CheckSound(*sound)) {
                Platform::Log::Error(content.DisplayPath(file) + ": " + problem);
                world.CountError();
            }
        }
        errors = world.ErrorCount();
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
