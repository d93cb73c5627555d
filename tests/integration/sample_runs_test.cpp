// The framework's sample scenes as a developer runs them: the real content
// files of content/samples, loaded by name from the build list and driven by
// the input files of tests/fixtures/input, the way
// `toothpaste --headless --scene "Sample ..." --input FILE` runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"
#include "samples/PoolObjectMono.h"
#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Platform::Vector3;
using TestSupport::ContentSession;
using TestSupport::ReadAll;

std::string Input(const std::string& name) { return ReadAll(std::string(TP_FIXTURES_DIR) + "/input/" + name); }

// The runner's index of a scene: the build list, then the samples.
int SceneIndex(const std::string& name) {
    nlohmann::json build = nlohmann::json::parse(ReadAll(std::string(TP_CONTENT_DIR) + "/build.json"));
    int index = 0;
    for (const char* list : {"scenes", "samples"})
        for (const auto& entry : build[list]) {
            if (entry["name"] == name) return index;
            ++index;
        }
    ADD_FAILURE() << "no scene named " << name;
    return -1;
}

Vector3 At(const char* path) {
    Platform::GameObject* object = Platform::Scenes::Find(path);
    EXPECT_NE(object, nullptr) << path;
    return object ? object->GetTransform().Position() : Vector3{};
}

using SampleRuns = TestSupport::TempDirTest;

// Keys held from 0.5 s to 1.5 s: a move of one unit a second along each
// world axis the keys ask for, for every player of the scene.
TEST_F(SampleRuns, HeldKeysMoveThePlayersOfBothInputSamples) {
    struct Case {
        const char* scene;
        const char* input;
        std::vector<const char*> players;
        Vector3 moved;
    };
    const Case cases[] = {
        {"Sample Input Injection", "samples_move_diagonal.txt", {"Player", "SelfMover"}, {1, 1, 0}},
        {"Sample Input Injection", "samples_move_cancel.txt", {"Player", "SelfMover"}, {0, 0, 0}},
        {"Sample Input Injection", "samples_space_only.txt", {"Player", "SelfMover"}, {0, 0, 0}},
        {"Sample Input Signals", "samples_move_diagonal.txt", {"Player"}, {1, 1, 0}},
        {"Sample Input Signals", "samples_move_cancel.txt", {"Player"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " with " + c.input);
        ContentSession run(_dir, 1, Input(c.input), SceneIndex(c.scene));
        run.Frames(1);
        std::vector<Vector3> before;
        for (const char* p : c.players) before.push_back(At(p));
        run.Until(3.0);
        for (std::size_t i = 0; i < c.players.size(); ++i) {
            SCOPED_TRACE(c.players[i]);
            Vector3 moved = At(c.players[i]) - before[i];
            EXPECT_NEAR(moved.x, c.moved.x, 1e-3f);
            EXPECT_NEAR(moved.y, c.moved.y, 1e-3f);
            EXPECT_NEAR(moved.z, c.moved.z, 1e-3f);
        }
        EXPECT_EQ(run.ContentErrors(), 0);
        EXPECT_EQ(run.InputErrors(), 0);
        EXPECT_EQ(run.logged, std::vector<std::string>{});
    }
}

// Space released at 0.6, 1.1 and 1.6 s: three new copies of the template,
// each shown for two seconds; the release at 4.1 s, when all three are back,
// reuses the one pooled first instead of making a fourth.
TEST_F(SampleRuns, SpaceReleasesTakeCopiesFromThePoolAndReuseThem) {
    ContentSession run(_dir, 1, Input("samples_pool.txt"), SceneIndex("Sample Pool"));
    run.Frames(1);
    using Template::Scripts::Samples::PoolObjectMono;
    PoolObjectMono* templ = Platform::Scenes::Find("PoolObject")->GetComponent<PoolObjectMono>();
    auto copies = [&] {
        std::vector<PoolObjectMono*> all;
        Platform::Scenes::FindAll(all, true);
        all.erase(std::remove(all.begin(), all.end(), templ), all.end());
        return all;
    };
    auto shown = [&] {
        std::vector<bool> s;
        for (PoolObjectMono* p : copies()) s.push_back(p->GetGameObject().ActiveInHierarchy());
        return s;
    };

    run.Until(1.0);
    EXPECT_EQ(shown(), (std::vector<bool>{true}));
    run.Until(2.0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    run.Until(2.9);  // the first is back in the pool
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true}));
    run.Until(3.9);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    run.Until(4.5);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    run.Until(6.5);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(templ->GetGameObject().ActiveInHierarchy()) << "the template itself is never pooled";
    EXPECT_EQ(run.logged, std::vector<std::string>{});
}

// With 19 coins stored: the -20 button does not take the press, +10 makes
// 29, and -20 then leaves 9, which is stored.
TEST_F(SampleRuns, MoneyButtonsChangeTheStoredBalance) {
    {
        std::ofstream(_dir / "prefs.json")
            << R"({"format": "toothpaste-prefs", "version": 1, "values": {"PlayerMoney": 19}})";
    }
    auto balance = [] {
        auto* text = Platform::Scenes::Find("Canvas/Balance")->GetComponent<Platform::Text>();
        return text->GetText();
    };
    {
        ContentSession run(_dir, 1, Input("samples_money.txt"), SceneIndex("Sample Money"));
        run.Until(0.4);
        EXPECT_EQ(balance(), "19");
        run.Until(0.8);
        EXPECT_EQ(balance(), "19");
        run.Until(1.3);
        EXPECT_EQ(balance(), "29");
        run.Until(2.0);
        EXPECT_EQ(balance(), "9");
        EXPECT_EQ(run.InputErrors(), 0);
        EXPECT_EQ(run.logged, std::vector<std::string>{});
    }
    nlohmann::json prefs = nlohmann::json::parse(ReadAll(_dir / "prefs.json"));
    EXPECT_EQ(prefs["values"]["PlayerMoney"], 9);
}

TEST_F(SampleRuns, GetRigidbodyLogsTheNameOfTheObjectWhoseBodyItGot) {
    ContentSession run(_dir, 1, "", SceneIndex("Sample Get Rigidbody"));
    run.Frames(3);
    EXPECT_EQ(run.infos, std::vector<std::string>{"Falling Crate"});
    EXPECT_EQ(run.logged, std::vector<std::string>{});
}

}  // namespace
