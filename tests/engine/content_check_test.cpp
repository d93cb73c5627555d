// The content check: every scene, the prefabs and assets they reach, and the
// files code loads by name, without running hooks.
#include <gtest/gtest.h>

#include <string>

#include "engine/content_check.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/engine/content_test_kinds.h"
#include "tests/support/TempContent.h"

namespace {

const std::string kFixtures = std::string(TP_FIXTURES_DIR) + "/content";

TEST(CheckContent, GoodContentHasNoErrorsAndRunsNoHooks) {
    ContentTest::RegisterKinds();
    Engine::LogCapture log;
    int awakes = ContentTest::Probe::awakes;
    EXPECT_EQ(Engine::CheckContent(kFixtures + "/good"), 0);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
    EXPECT_EQ(ContentTest::Probe::awakes, awakes);
}

// broken/ holds five distinct problems: a bad reference in the boot scene, a
// bad value in level 1, an unknown field in a prefab that both scenes place
// (three times in all), an unknown kind in a prefab no scene uses, and a
// malformed file under resources/.
TEST(CheckContent, CountsEachDistinctProblemOnce) {
    ContentTest::RegisterKinds();
    Engine::LogCapture log;
    const std::string dir = kFixtures + "/broken";
    EXPECT_EQ(Engine::CheckContent(dir), 5);
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 5);
    for (const char* expected : {"/scenes/boot.json: /objects/0/components/0/follow: no object \"Sytem\" in the scene",
                                 "/scenes/level_1.json: /objects/0/components/0/flag: expected true or false",
                                 "/prefabs/broken.json: /root/components/0/speeed: unknown field",
                                 "/prefabs/unused.json: /root/components/0/type: unknown component kind \"Sparkles\"",
                                 "/resources/BadConfig.json:1:"})
        EXPECT_TRUE(log.Contains(dir + expected)) << expected;
}

// A long build list costs one scene at a time: each scene is unloaded once
// checked, and a file that many entries name is built once (20,000 entries
// of one level took 4.9 GB when every scene stayed).
TEST(CheckContent, BuildsEachFileOnceAndOneSceneAtATime) {
    ContentTest::RegisterKinds();
    const std::string scene = R"({"objects": [{"name": "A", "components": [{"type": "ContentProbe"}]},
                                            {"name": "B", "components": [{"type": "ContentProbe"}]}]})";
    TestSupport::Files files;
    std::string list;
    for (int i = 0; i < 300; ++i) {
        std::string path = "scenes/s" + std::to_string(i % 30) + ".json";  // 30 files, each named 10 times
        files[path] = scene;
        list += std::string(i ? "," : "") + R"({"name": "S)" + std::to_string(i) + R"(", "path": ")" + path + "\"}";
    }
    files["build.json"] = R"({"scenes": [)" + list + "]}";
    TestSupport::TempContent dir(files);
    ContentTest::Probe::made = ContentTest::Probe::mostAlive = ContentTest::Probe::alive;
    int before = ContentTest::Probe::made;
    Engine::LogCapture log;
    Engine::CheckCounts counts;
    EXPECT_EQ(Engine::CheckContent(dir.Dir(), {}, &counts), 0);
    EXPECT_EQ(ContentTest::Probe::made - before, 30 * 2);
    EXPECT_EQ(ContentTest::Probe::mostAlive - before, 2);
    EXPECT_EQ(counts.scenes, 300u);
}

// The game's needs: without them every file loads cleanly and the game still
// cannot be played. Each missing kind is one line naming the scene's file.
TEST(CheckContent, ReportsWhatTheGameNeedsAndTheScenesLack) {
    ContentTest::RegisterKinds();
    TestSupport::TempContent dir({
        {"build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"},
                                      {"name": "L1", "path": "scenes/l1.json"},
                                      {"name": "L2", "path": "scenes/l2.json"}]})"},
        {"scenes/boot.json", R"({"objects": []})"},
        {"scenes/l1.json",
         R"({"objects": [{"name": "S", "components": [{"type": "ContentProbe"}, {"type": "Canvas"}]}]})"},
        {"scenes/l2.json", R"({"objects": [{"name": "S", "children": [{"name": "Deep", "active": false,
                              "components": [{"type": "ContentProbe"}]}]}]})"},
        {"resources/Named.json", R"({"type": "Material"})"},
    });
    Engine::ContentNeeds needs;
    needs.boot = {{"ContentProbe", "what boots"}};
    needs.levels = {{"ContentProbe", "the controller"}, {"Canvas", "the screens"}};
    needs.assets = {{"Named", "ContentSettings"}, {"Missing", "ContentSettings"}};
    Engine::LogCapture log;
    EXPECT_EQ(Engine::CheckContent(dir.Dir(), needs), 4);
    for (const std::string& expected :
         {dir.Dir() + "/scenes/boot.json: the boot scene needs a ContentProbe (what boots) and this scene has none",
          dir.Dir() + "/scenes/l2.json: a level needs a Canvas (the screens) and this scene has none",
          dir.Dir() + "/resources/Missing.json: no such asset file",
          dir.Dir() + "/resources/Named.json: the game loads \"Named\" as a ContentSettings, and this is a Material"})
        EXPECT_TRUE(log.Contains(expected)) << expected << "\n"
                                            << [&] {
                                                   std::string all;
                                                   for (const auto& l : log.Lines()) all += l.text + "\n";
                                                   return all;
                                               }();
}

TEST(CheckContent, AMissingManifestIsAnError) {
    Engine::LogCapture log;
    EXPECT_EQ(Engine::CheckContent(kFixtures + "/no_such_folder"), 1);
    EXPECT_TRUE(log.Contains("no_such_folder/build.json: no manifest"));
}

TEST(CheckContent, LeavesTheCallersWorldCurrent) {
    Engine::LogCapture log;
    Engine::World mine;
    Engine::CheckContent(kFixtures + "/good");
    EXPECT_EQ(&Engine::World::Current(), &mine);
    EXPECT_EQ(mine.ErrorCount(), 0);
}

}  // namespace
