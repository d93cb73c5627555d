// The engine and the backends know meshes, materials, shapes, sprites and
// texts, never the game's things: no source of theirs, comments included,
// names one. The words that stay are generic or stored: the sawtooth
// waveform of the sound engine, the preferences file's format name, which
// every saved game carries, and the build name a replay file records. The browser page (backends/web) carries
// the product's name in its file names, page title and storage keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(EngineNames, NoGameNameInTheEngineOrTheBackends) {
    // Not "hand": the word hands things over in comments and code alike; the
    // hand the game draws is a sprite of its atlas.
    const char* names[] = {"tooth", "teeth", "tube", "saw", "paste", "coin", "gear", "jaw"};
    struct Allowed {
        const char* file;
        const char* text;  // lower case, as found
    };
    const Allowed allowed[] = {
        {"engine/sound.h", "saw"},
        {"engine/sound.cpp", "saw"},
        {"engine/preferences.h", "toothpaste-prefs"},
        {"engine/preferences.cpp", "toothpaste-prefs"},
        {"engine/replay.cpp", "\"toothpaste \""},
    };
    std::vector<std::string> found;
    for (const char* folder : {"engine", "backends"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(TP_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file()) continue;
            std::string relative = fs::relative(entry.path(), TP_SOURCE_DIR).generic_string();
            if (relative.rfind("backends/web/", 0) == 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string lower = text.str();
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            for (const Allowed& a : allowed) {
                if (relative != a.file) continue;
                for (std::size_t at = lower.find(a.text); at != std::string::npos; at = lower.find(a.text, at))
                    lower.replace(at, std::string(a.text).size(), std::string(std::string(a.text).size(), '_'));
            }
            std::istringstream lines(lower);
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number)
                for (const char* name : names)
                    if (line.find(name) != std::string::npos)
                        found.push_back(relative + ":" + std::to_string(number) + ": " + name);
        }
    }
    std::string all;
    for (const std::string& f : found) all += f + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

}  // namespace
