// The runner's --autoplay bot as a program: it plays through the start
// screen, the track, the lottery and the lose panel like a player, reports one
// result per level, and a run with a seed repeats exactly.
//
// The flow fixture (tests/fixtures/autoplay) lays two short levels with the
// full set of screens over a copy of the real content, so the real prefabs
// and assets are played: "Short Win" can be won, "Short Loss" drains the tube
// too fast and is always lost. The real content is played as it stands too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using Result = TestSupport::ProgramResult;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The trace events of one kind.
std::vector<Json> Events(const std::string& trace, const std::string& name) {
    std::vector<Json> events;
    for (const std::string& line : Lines(trace)) {
        Json e = Json::parse(line, nullptr, false);
        if (e.is_object() && e.value("event", "") == name) events.push_back(e);
    }
    return events;
}

class Autoplay : public TestSupport::TempDirTest {
protected:
    // The real content with the flow fixture laid over it.
    std::string FlowContent() {
        fs::path content = _dir / "content";
        if (!fs::exists(content)) {
            fs::copy(TP_CONTENT_DIR, content, fs::copy_options::recursive);
            fs::copy(std::string(TP_FIXTURES_DIR) + "/autoplay", content,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        return content.string();
    }

    // Each run gets a fresh data folder, so no run sees another's progress.
    // A copy of the real content named name, with the first from in file
    // replaced by to.
    std::string EditedContent(const std::string& name, const std::string& file, const std::string& from,
                              const std::string& to) {
        fs::path content = _dir / name;
        fs::copy(TP_CONTENT_DIR, content, fs::copy_options::recursive);
        std::ifstream in(content / file);
        std::stringstream text;
        text << in.rdbuf();
        std::string edited = text.str();
        EXPECT_NE(edited.find(from), std::string::npos) << from;
        if (edited.find(from) != std::string::npos) edited.replace(edited.find(from), from.size(), to);
        std::ofstream(content / file, std::ios::trunc) << edited;
        return content.string();
    }

    Result Run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--headless", "--data-dir",
                                        (_dir / ("data-" + std::to_string(++_runs))).string()};
        all.insert(all.end(), args.begin(), args.end());
        return TestSupport::RunRunner(all, _dir / "stderr.txt");
    }

    int _runs = 0;
};

TEST_F(Autoplay, PlaysFiveLevelsThroughTheScreens) {
    Result r = Run({"--content", FlowContent(), "--autoplay", "--levels", "5", "--seed", "1", "--trace"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Json> results = Events(r.out, "level_result");
    ASSERT_EQ(results.size(), 5u) << r.out;

    // The win: the lottery pays the cleaned teeth times three multipliers of
    // 1 to 3, into an empty balance.
    const Json& win = results[0];
    EXPECT_EQ(win["level"], 1);
    EXPECT_EQ(win["scene"], 1);
    EXPECT_EQ(win["win"], true);
    int cleaned = win["cleaned"];
    EXPECT_EQ(win["dirty"], 7);
    EXPECT_GE(cleaned, 4);
    int payout = win["payout"];
    EXPECT_GE(payout, cleaned * 3);
    EXPECT_LE(payout, cleaned * 9);
    EXPECT_EQ(win["balance"], payout);

    // The next level is the player's level 2; each loss is replayed as level 2
    // and pays nothing.
    for (std::size_t i = 1; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i]["level"], 2);
        EXPECT_EQ(results[i]["scene"], 2);
        EXPECT_EQ(results[i]["win"], false);
        EXPECT_EQ(results[i]["payout"], 0);
        EXPECT_EQ(results[i]["balance"], payout);
    }
    // Each level was started and left through its buttons: one analytics
    // start per level, a restart before every replay.
    EXPECT_EQ(Events(r.out, "scene").size(), 6u);  // the boot scene and five levels
    int restarts = 0;
    for (const Json& e : Events(r.out, "analytics")) restarts += e["name"] == "level_restart";
    EXPECT_EQ(restarts, 3);
}

TEST_F(Autoplay, SteersClearOfHolesAndSawsAndTakesThePickup) {
    Result r = Run({"--content", FlowContent(), "--autoplay", "--seed", "3", "--trace"});
    ASSERT_EQ(r.status, 0) << r.err;
    int heavy = 0, medium = 0;
    for (const Json& e : Events(r.out, "haptic")) {
        heavy += e["strength"] == "heavy";
        medium += e["strength"] == "medium";
    }
    EXPECT_EQ(heavy, 0) << "the tube touched a hole or a saw";
    EXPECT_EQ(medium, 1) << "the one refill of the level";
    ASSERT_EQ(Events(r.out, "level_result").size(), 1u);
}

TEST_F(Autoplay, RunsWithFreshDataRepeatExactly) {
    std::vector<std::string> args = {"--content", FlowContent(), "--autoplay", "--levels", "3", "--seed", "7"};
    Result first = Run(args);
    Result second = Run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 3u) << first.out;
    EXPECT_EQ(lines[0].rfind("level 1 (Short Win): win, cleaned ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("level 2 (Short Loss): loss, cleaned ", 0), 0u) << lines[1];
    EXPECT_EQ(first.out, second.out);

    args.push_back("--trace");
    EXPECT_EQ(Run(args).out, Run(args).out);
}

TEST_F(Autoplay, PlaysFiveLevelsOfTheRealContentTheSameWayTwice) {
    std::vector<std::string> args = {"--autoplay", "--levels", "5", "--seed", "1", "--trace"};
    Result first = Run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<Json> results = Events(first.out, "level_result");
    ASSERT_EQ(results.size(), 5u) << first.out;
    int balance = 0, level = 1;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Json& r = results[i];
        SCOPED_TRACE(r.dump());
        // The player's level number grows with each level won, not replayed.
        EXPECT_EQ(r["level"], level);
        level += r["win"] == true;
        EXPECT_GE(r["scene"].get<int>(), 1);
        int paid = r["payout"];
        if (r["win"] == true) {
            // Most dirty teeth of every level can be reached.
            EXPECT_GE(r["cleaned"].get<int>() * 4, r["dirty"].get<int>() * 3);
            EXPECT_GE(paid, r["cleaned"].get<int>() * 3);
            EXPECT_LE(paid, r["cleaned"].get<int>() * 9);
        } else {
            EXPECT_EQ(paid, 0);
        }
        balance += paid;
        EXPECT_EQ(r["balance"], balance);
    }

    // A fresh data folder and the same seed: the same run, line for line.
    EXPECT_EQ(Run(args).out, first.out);
}

// The levels of the build list, by build index.
std::vector<int> LevelIndices() {
    std::ifstream manifest(std::string(TP_CONTENT_DIR) + "/build.json");
    Json build = Json::parse(manifest, nullptr, false);
    std::vector<int> levels;
    if (build.is_object() && build["scenes"].is_array())
        for (int i = 1; i < static_cast<int>(build["scenes"].size()); ++i) levels.push_back(i);
    return levels;
}

TEST(LevelSet, HasThirtyLevelsAtLeast) { EXPECT_GE(LevelIndices().size(), 30u); }

// Frames from the first tap to the finish line in a trace, or -1.
long PlayedFrames(const std::string& trace) {
    long game = -1, won = -1;
    for (const Json& e : Events(trace, "phase")) {
        if (e["phase"] == "Game" && game < 0) game = e["frame"];
        if (e["phase"] == "FinishWin") won = e["frame"];
    }
    return game >= 0 && won >= 0 ? won - game : -1;
}

// Each level of the build list: the bot at full skill wins it, in 30 to 60 s
// of game time from the first tap (levels 1 and 2, which teach, may be
// shorter), and a player who taps to start and then does nothing loses it.
class EveryLevel : public Autoplay, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, IsWonByTheBotWithinItsTimeAndLostWhenLeftAlone) {
    std::string scene = std::to_string(GetParam());
    Result played = Run({"--autoplay", "--scene", scene, "--seed", "1", "--skill", "1", "--trace"});
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<Json> results = Events(played.out, "level_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["win"], true) << results[0].dump();
    double seconds = PlayedFrames(played.out) / 60.0;
    if (GetParam() > 2) {
        EXPECT_GE(seconds, 30) << "a winning run lasts 30 to 60 s";
        EXPECT_LE(seconds, 60) << "a winning run lasts 30 to 60 s";
    }

    Result idle = Run({"--scene", scene, "--trace", "--frames", "3600", "--input",
                       std::string(TP_FIXTURES_DIR) + "/input/tap_once.txt"});
    ASSERT_EQ(idle.status, 0) << idle.err;
    std::vector<std::string> phases;
    for (const Json& e : Events(idle.out, "phase")) phases.push_back(e["phase"]);
    EXPECT_EQ(phases, (std::vector<std::string>{"Start", "Game", "FinishLose"}));
}

// At full skill the bot neither waits nor wobbles, and nothing the game draws
// at random steers the play (the seed goes to the lottery and the effects):
// so every seed plays a level alike, and the wins above hold for every seed.
// Shown on the last, hardest level over forty seeds, four runs at a time:
// the same cleaned teeth, hits and refills in the same frames, and a win.
TEST_F(Autoplay, FullSkillPlaysTheHardestLevelAlikeForFortySeeds) {
    const std::string scene = std::to_string(LevelIndices().back());
    auto play = [&](int seed) {
        fs::path data = _dir / ("seed-" + std::to_string(seed));
        Result r = TestSupport::RunRunner({"--headless", "--data-dir", data.string(), "--autoplay", "--scene", scene,
                                           "--seed", std::to_string(seed), "--trace"},
                                          _dir / ("stderr-" + std::to_string(seed) + ".txt"));
        std::string play;
        for (const std::string& line : Lines(r.out)) {
            Json e = Json::parse(line, nullptr, false);
            if (!e.is_object()) continue;
            std::string what = e.value("event", "") == "phase" ? e.value("phase", "") : e.value("type", "");
            if (what == "TeethCountStruct" || what == "OnPasteHit" || what == "Game" || what == "FinishWin" ||
                what == "FinishLose" || (e.value("event", "") == "haptic" && e.value("strength", "") == "medium"))
                play += std::to_string(e["frame"].get<long>()) + " " + (what.empty() ? "refill" : what) + "\n";
        }
        return std::make_pair(r.status, play);
    };
    std::vector<std::pair<int, std::string>> runs(40);
    for (int first = 0; first < 40; first += 4) {
        std::vector<std::thread> batch;
        for (int i = first; i < first + 4; ++i) batch.emplace_back([&, i] { runs[i] = play(i + 1); });
        for (std::thread& t : batch) t.join();
    }
    ASSERT_EQ(runs[0].first, 0);
    EXPECT_NE(runs[0].second.find(" FinishWin"), std::string::npos) << runs[0].second;
    for (int i = 1; i < 40; ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        EXPECT_EQ(runs[i].first, 0);
        EXPECT_EQ(runs[i].second, runs[0].second);
    }
}

INSTANTIATE_TEST_SUITE_P(BuildList, EveryLevel, ::testing::ValuesIn(LevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });

// A weaker bot is still a repeatable one: the seed drives its wobble, so a
// seed gives the same run, and another seed another run. Skill 1 is the bot
// without the option.
TEST_F(Autoplay, SkillBelowOneRepeatsForASeed) {
    auto play = [&](const char* seed, const char* skill = "0.5") {
        return Run({"--autoplay", "--scene", "Level 5", "--skill", skill, "--seed", seed, "--trace"}).out;
    };
    EXPECT_EQ(play("3", "1"), Run({"--autoplay", "--scene", "Level 5", "--seed", "3", "--trace"}).out);
    std::string first = play("3");
    ASSERT_EQ(Events(first, "level_result").size(), 1u) << first;
    EXPECT_EQ(play("3"), first);
    std::vector<std::string> others;
    for (const char* seed : {"4", "5", "6"}) others.push_back(play(seed));
    EXPECT_TRUE(others[0] != first || others[1] != first || others[2] != first)
        << "the seed changes how the bot steers";
}

TEST_F(Autoplay, FewerLevelsThanAskedIsAFailure) {
    Result r = Run({"--content", FlowContent(), "--autoplay", "--levels", "2", "--frames", "100", "--seed", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("autoplay: 0 of 2 levels played in 100 frames: the frame limit was reached"),
              std::string::npos)
        << r.err;
}

TEST_F(Autoplay, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--levels", "2"}, "option --levels needs --autoplay"},
        {{"--autoplay", "--levels", "0"}, "bad value \"0\" for --levels"},
        {{"--autoplay", "--levels", "many"}, "bad value \"many\" for --levels"},
        {{"--autoplay", "--input", "x.txt"}, "options --autoplay and --input cannot be combined"},
        {{"--skill", "0.5"}, "option --skill needs --autoplay"},
        {{"--autoplay", "--skill", "1.5"}, "bad value \"1.5\" for --skill: expected a number from 0 to 1"},
        {{"--autoplay", "--skill", "0,5"}, "bad value \"0,5\" for --skill"},
        {{"--autoplay", "--skill", "nan"}, "bad value \"nan\" for --skill"},
        {{"--autoplay", "--skill", "0.5x"}, "bad value \"0.5x\" for --skill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A level the bot finishes while hooks fail is not a level that plays: here
// the level has no WaitSystem, every paste contact fails on its missing
// reference and the win pays nothing: the run must not exit 0.
TEST_F(Autoplay, ErrorsLoggedDuringPlayFailTheRun) {
    std::string content = EditedContent("broken", "scenes/level_1.json", R"({"type": "WaitSystem"},)", "");

    Result r = Run({"--content", content, "--autoplay", "--seed", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("level 1 (Level 1): win"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("MissingReferenceError: field '_waitSystem'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error lines logged during play"), std::string::npos) << r.err;
}

// A scene name from the build list reaches the terminal in the result line:
// control characters in it (ESC, BEL) are shown escaped, as in log lines.
TEST_F(Autoplay, AResultLineShowsNoRawControlCharacters) {
    std::string content =
        EditedContent("named", "build.json", R"("name": "Level 1")", R"("name": "Level \u001b[2J\u0007One")");
    Result r = Run({"--content", content, "--autoplay", "--seed", "1", "--scene", "1"});
    EXPECT_NE(r.out.find("level 1 (Level \\x1B[2J\\x07One): "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

}  // namespace
