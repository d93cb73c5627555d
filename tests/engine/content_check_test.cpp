// The content check: every scene, the prefabs and assets they reach, and the
// files code loads by name, without running hooks.
#include <gtest/gtest.h>

#include <string>

#include "engine/content_check.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/engine/content_test_kinds.h"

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
