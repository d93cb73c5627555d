// Scene progression: the stored level index and level number, every scene
// change (next level, random levels, replay) and the level events it reports.
#include <set>

#include "flow/FinishLevelHandler.h"
#include "flow/LevelText.h"
#include "platform/random.h"
#include "tests/flow/FlowScene.h"

namespace FlowTest {
namespace {

// Follows a player through the scene list by way of two stored numbers: the index of the level to
// load next and the running level number. Scene 0 is the boot scene and the levels start at 1, so
// a list of 10 scenes has levels 1 to 9. The tests store a state, load a level, ask Progression()
// for the next level or a replay, and run a frame so that the requested load takes place. They
// then compare the store, the active scene and the events collected by TakeEvents.
constexpr const char* kCurrent = "CurrentScene";
constexpr const char* kTotal = "TotalFinishedScenes";

using SceneProgressionTest = FlowSceneTest;

TEST_F(SceneProgressionTest, NextLevelCountsTheFinishAndLoadsTheStoredLevel) {
    struct Case {
        const char* name;
        int count;
        int active;
        std::optional<int> current, total;
        bool isFinalRandom;
        int expectCurrent, expectTotal, expectLoaded;
    };
    // The new index is the larger of the stored one and the active one plus 1: active 5 with 2
    // stored gives 6, with 8 stored it stays 8. An index equal to the scene count is past the last
    // level, and then the flag decides between a random level and the last one. With two scenes
    // both lead to level 1.
    const Case cases[] = {
        {"from level 3", 10, 3, 3, 3, true, 4, 4, 4},
        {"fresh install", 10, 1, {}, {}, true, 2, 2, 2},
        {"stored index behind the active level", 10, 5, 2, 6, true, 6, 7, 6},
        {"stored index never goes down", 10, 5, 8, 6, true, 8, 7, 8},
        {"past the last without random", 10, 9, 9, 12, false, 10, 13, 9},
        {"random level, without random", 10, 2, 10, 14, false, 10, 15, 9},
        {"one level, random", 2, 1, 1, 5, true, 2, 6, 1},
        {"one level, without random", 2, 1, 2, 6, false, 2, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshInstall();
        BuildList(c.count);
        Store(kCurrent, c.current);
        Store(kTotal, c.total);
        Load(c.active);
        // Read before the call, which raises the number; the finish event is expected to carry
        // this older value.
        int before = Progression().TotalFinishedScenes();
        // Drops the start event of the load above, so that the comparison below sees just what the
        // call causes.
        TakeEvents();

        Progression().LoadNextScene(c.isFinalRandom);
        EXPECT_EQ(Stored(kCurrent), c.expectCurrent);
        EXPECT_EQ(Stored(kTotal), c.expectTotal);
        EXPECT_EQ(Platform::Scenes::ActiveIndex(), c.active) << "the load happens at the end of the frame";
        Frames(1);
        EXPECT_EQ(Platform::Scenes::ActiveIndex(), c.expectLoaded);
        // The finish carries the number before the increment; the next level
        // reports its start with the new one.
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_finish", before}, {"level_start", c.expectTotal}}));
    }
}

TEST_F(SceneProgressionTest, PastTheLastLevelEveryNextLevelIsDrawnFromAllLevels) {
    BuildList(10);
    Store(kCurrent, 10);
    // The expected levels come from the same generator and seed. The upper bound is exclusive, so
    // Range(1, 10) gives 1 to 9. Seeding again before the load means that one extra draw anywhere
    // would shift the sequence and fail the comparison.
    Platform::Random::Seed(42);
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i) expected.push_back(Platform::Random::Range(1, 10));

    Platform::Random::Seed(42);
    Load(2);
    std::vector<int> loaded;
    std::set<int> reached;
    for (int i = 0; i < 300; ++i) {
        Progression().LoadNextScene(true);
        Frames(1);
        loaded.push_back(Platform::Scenes::ActiveIndex());
        reached.insert(Platform::Scenes::ActiveIndex());
        ASSERT_EQ(Stored(kCurrent), 10) << "the stored index stays past the last level";
    }
    EXPECT_EQ(loaded, expected) << "a seeded run repeats its draws";
    EXPECT_EQ(reached, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "every level, never the boot scene";
    // Nothing stored counts as level number 1, and 300 finishes bring it to 301.
    EXPECT_EQ(Stored(kTotal), 301);
}

TEST_F(SceneProgressionTest, ReplayLoadsTheStoredLevelAndReportsRestart) {
    struct Case {
        const char* name;
        int active;
        int current;
        int expectLoaded;
    };
    // A replay goes by the stored index, not by the active scene. With 10 scenes a stored 10 is
    // brought down to 9, the last level, and the 9 is written back.
    const Case cases[] = {
        {"the level being played", 4, 4, 4},
        {"a random level after the last one", 3, 10, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshInstall();
        BuildList(10);
        Store(kCurrent, c.current);
        Store(kTotal, 7);
        Load(c.active);
        TakeEvents();

        Progression().ReloadScene();
        Frames(1);
        EXPECT_EQ(Platform::Scenes::ActiveIndex(), c.expectLoaded);
        EXPECT_EQ(Stored(kCurrent), c.expectLoaded);
        EXPECT_EQ(Stored(kTotal), 7) << "a replay does not count as a finished level";
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_restart", 7}, {"level_start", 7}}));
    }
}

TEST_F(SceneProgressionTest, OnlyLevelsReportTheirStart) {
    BuildList(3);
    Store(kTotal, 5);
    Load(0);
    EXPECT_TRUE(TakeEvents().empty()) << "the boot scene reports no level start";
    Load(2);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_start", 5}}));
    Frames(10);
    EXPECT_TRUE(TakeEvents().empty());
}

// The caption of each level shows the level number stored when it loaded.
TEST_F(SceneProgressionTest, LevelCaptionFollowsTheWonLevels) {
    using Template::Scripts::UI::Helpers::LevelText;
    using Template::Scripts::UI::WinLose::FinishLevelHandler;
    BuildList(10, [](int) {
        auto& caption = Object("Caption");
        Attach<Platform::Text>(caption);
        Attach<LevelText>(caption);
        Attach<FinishLevelHandler>(Object("Finish"));
    });
    auto caption = [] { return Platform::Scenes::Find("Caption")->GetComponent<Platform::Text>()->GetText(); };
    Load(1);
    EXPECT_EQ(caption(), "LEVEL 1");
    for (int won = 1; won <= 5; ++won) {
        // The handler is looked up anew in each round, since each load builds the scene's objects
        // again.
        Bind(*Platform::Scenes::Find("Finish")->GetComponent<FinishLevelHandler>(), "FinishLevelHandler::OnPressNext")
            .Invoke();
        Frames(1);
    }
    // Starting on level 1, five wins lead to level 6.
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 6);
    EXPECT_EQ(caption(), "LEVEL 6");
}

TEST_F(SceneProgressionTest, LevelCaptionShowsTheStoredNumberWithOrWithoutPrefix) {
    using Template::Scripts::UI::Helpers::LevelText;
    struct Case {
        std::optional<int> total;
        bool usePrefix;
        const char* expected;
    };
    const Case cases[] = {
        {{}, true, "LEVEL 1"},
        {6, true, "LEVEL 6"},
        {{}, false, "1"},
        {42, false, "42"},
    };
    for (const Case& c : cases) {
        FreshInstall();
        // The case is captured by reference, which holds because the scene is loaded within the
        // same turn of the loop.
        BuildList(2, [&c](int) {
            auto& caption = Object("Caption");
            Attach<Platform::Text>(caption).text = "authored";
            Authored<bool>(Attach<LevelText>(caption), "_usePrefix") = c.usePrefix;
        });
        Store(kTotal, c.total);
        Load(1);
        EXPECT_EQ(Platform::Scenes::Find("Caption")->GetComponent<Platform::Text>()->GetText(), c.expected);
    }
}

}  // namespace
}  // namespace FlowTest
