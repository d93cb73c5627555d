// --check-content on the game's own content: one line saying what was checked
// when all is well, and an error line for each thing the game needs that a
// damaged copy of the content lacks (files that load cleanly but could not be
// played before).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;

// Runs the runner with --check-content on a content folder and compares its exit status, stdout
// and stderr with what is expected. The intact content is checked where it stands; each damaged
// case first gets its own full copy under the test's temporary folder, so an edit never reaches
// the real files or another case. An edit must be on disk before the check starts, since the
// runner reads the folder by its path.
class CheckGameContent : public TestSupport::TempDirTest {
protected:
    // A copy of the game's content, changed by edit.
    std::string Copy(const std::function<void(const fs::path&)>& edit) {
        // The number keeps the copies of one test apart: the table below makes nine, content-1 to
        // content-9, from a single fixture object.
        fs::path dir = _dir / ("content-" + std::to_string(++_copies));
        fs::copy(TP_CONTENT_DIR, dir, fs::copy_options::recursive);
        edit(dir);
        return dir.string();
    }
    // Changes only the first occurrence of from. The ASSERT leaves just this function when the
    // text is missing: the test is marked failed, but its caller goes on with an unedited file.
    static void Replace(const fs::path& file, const std::string& from, const std::string& to) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        text.replace(at, from.size(), to);
        // The temporary stream closes at the end of this statement, which flushes the text before
        // the runner opens the file.
        std::ofstream(file, std::ios::trunc) << text;
    }
    TestSupport::ProgramResult Check(const std::string& dir) {
        return TestSupport::RunRunner({"--check-content", "--content", dir}, _dir / "stderr.txt");
    }
    int _copies = 0;
};

TEST_F(CheckGameContent, AllIsWellInOneLine) {
    TestSupport::ProgramResult r = Check(TP_CONTENT_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::ifstream manifest(std::string(TP_CONTENT_DIR) + "/build.json");
    // Counted from the build list, so a new level needs no change here, while the number of
    // samples is fixed in the expected text.
    std::size_t scenes = nlohmann::json::parse(manifest)["scenes"].size();
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("content OK: " + std::to_string(scenes) + " scenes, 5 samples, ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" prefabs and "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" assets checked in " + std::string(TP_CONTENT_DIR) + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(CheckGameContent, WhatALevelNeedsToBePlayed) {
    const std::string level = "scenes/level_1.json";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> edit;
        std::string message;
    };
    // The text edits take the trailing comma along with what they remove, so the file stays valid
    // JSON and the complaint is about the missing thing, not the syntax.
    const Case cases[] = {
        {"controller without its paste stream",
         [&](const fs::path& d) { Replace(d / level, R"("toothPaste": "Tube/Nozzle/PasteStream", )", ""); },
         level + ": /objects/0/components/5: LevelController needs \"toothPaste\" set"},
        {"no container", [&](const fs::path& d) { Replace(d / level, R"({"type": "MonoDI"},)", ""); },
         level + ": a level needs a MonoDI (the injection container)"},
        {"no canvas",
         [&](const fs::path& d) {
             // The level's last object is its screen overlay, placed from the prefab.
             nlohmann::json scene = nlohmann::json::parse(std::ifstream(d / level));
             ASSERT_EQ(scene["objects"].back()["name"], "Canvas");
             // The object keeps its name and loses all else, so a check that looked only for the
             // name "Canvas" would not pass this case.
             scene["objects"].back() = nlohmann::json{{"name", "Canvas"}};
             std::ofstream(d / level, std::ios::trunc) << scene.dump(2);
         },
         level + ": a level needs a Canvas"},
        {"no publishing configuration",
         [&](const fs::path& d) { fs::remove(d / "resources/BrimloPublishingConfig.json"); },
         "resources/BrimloPublishingConfig.json: no such asset file"},
        {"empty boot scene", [&](const fs::path& d) { std::ofstream(d / "scenes/boot.json") << R"({"objects": []})"; },
         "scenes/boot.json: the boot scene needs a FirstScene (what leaves the boot scene)"},
        {"unknown mesh",
         [&](const fs::path& d) {
             Replace(d / level, R"("mesh": "meshes/gum.gltf")", R"("mesh": "meshes/teapot.gltf")");
         },
         R"(: no asset file "meshes/teapot.gltf")"},
        {"sprite that no atlas holds",
         [&](const fs::path& d) {
             Replace(d / "prefabs/ui/level_ui.json", R"("sprite": "gear")", R"("sprite": "star")");
         },
         R"(prefabs/ui/level_ui.json: Canvas/SettingsButton/Icon: the image's sprite "star" is not in sprites/icons.json)"},
        {"mesh file whose accessor reaches past its buffer",
         [&](const fs::path& d) { Replace(d / "meshes/cube.gltf", R"("count": 24)", R"("count": 25)"); },
         "meshes/cube.gltf: /accessors/0: the accessor's 25 elements reach past its buffer view (96 bytes)"},
        {"the boot scene alone",
         [&](const fs::path& d) {
             // The level files stay in the folder; only the list stops naming them.
             std::ofstream(d / "build.json", std::ios::trunc)
                 << R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"}]})";
         },
         "build.json: the build list has no level after the boot scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = Copy(c.edit);
        TestSupport::ProgramResult r = Check(dir);
        EXPECT_EQ(r.status, 1);
        // The message is looked for separately because the folder differs from case to case, and
        // some messages begin in the middle of a line.
        EXPECT_NE(r.err.find("[error] " + dir + "/"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The "content OK" line must not appear beside errors.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
