// The framework's sample scenes: listed in the manifest apart from the build
// list, numbered after it, loadable by the World (the runner) but never by
// the game through Platform::Scenes, and checked with the rest of the content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/content_check.h"
#include "engine/content_loader.h"
#include "engine/log.h"
#include "platform/scene.h"
#include "tests/engine/content_test_kinds.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::Files;

const char* kManifest = R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"},
                                      {"name": "Level", "path": "scenes/level.json"}],
                           "samples": [{"name": "Sample A", "path": "samples/a.json"},
                                       {"name": "Sample B", "path": "samples/b.json"}]})";

// The fixed manifest and scenes above, with the files of the test beside them.
TestSupport::Files WithManifest(TestSupport::Files files) {
    files.emplace("build.json", kManifest);
    files.emplace("scenes/boot.json", R"({"objects": [{"name": "BootRoot"}]})");
    files.emplace("scenes/level.json", R"({"objects": [{"name": "LevelRoot"}]})");
    files.emplace("samples/a.json", R"({"objects": [{"name": "A Root"}]})");
    files.emplace("samples/b.json", R"({"objects": [{"name": "B Root", "components": [{"type": "ContentProbe"}]}]})");
    return files;
}

TEST(SampleScenes, FollowTheBuildListAndOnlyTheWorldLoadsThem) {
    ContentTest::RegisterKinds();
    TestSupport::TempContent files(WithManifest({}));
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(files.Dir(), world);
    world.SetContent(&content);

    ASSERT_EQ(content.BuildList().size(), 2u);
    ASSERT_EQ(content.SampleList().size(), 2u);
    EXPECT_EQ(content.SampleList()[1].name, "Sample B");
    EXPECT_EQ(content.SampleList()[1].path, "samples/b.json");

    // The game sees the build list only: its next and random levels are
    // drawn from Count().
    EXPECT_EQ(Platform::Scenes::Count(), 2);
    EXPECT_EQ(Platform::Scenes::IndexOf("Sample A"), -1);
    EXPECT_EQ(Platform::Scenes::Name(2), "");
    Platform::Scenes::Load(2);
    EXPECT_FALSE(world.LoadPending());
    EXPECT_TRUE(log.Contains("build index 2 cannot be loaded: the build list has 2 scenes"));

    log.Clear();
    world.RequestLoad(3);
    world.RunFrame();
    EXPECT_EQ(world.ActiveSceneIndex(), 3);
    ASSERT_EQ(world.Roots().size(), 1u);
    EXPECT_EQ(world.Roots()[0]->Name(), "B Root");

    // From a sample, the game's own loads still work.
    Platform::Scenes::Load(1);
    world.RunFrame();
    EXPECT_EQ(world.ActiveSceneIndex(), 1);
    EXPECT_EQ(world.Roots()[0]->Name(), "LevelRoot");

    world.RequestLoad(4);
    EXPECT_TRUE(log.Contains("the build list has 2 scenes and 2 samples after them"));
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    world.Shutdown();
}

TEST(SampleScenes, TheContentCheckBuildsThemToo) {
    ContentTest::RegisterKinds();
    TestSupport::TempContent files(
        WithManifest({{"samples/a.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"}}));
    Engine::LogCapture log;
    EXPECT_EQ(Engine::CheckContent(files.Dir()), 1);
    EXPECT_TRUE(log.Contains(files.Dir() + "/samples/a.json: /objects/0/components/0/type: unknown component kind"));
}

}  // namespace
