// Every level run is recorded into the data folder, and `toothpaste --replay`
// plays it again step for step: the same trace, every check of the state
// matched, the same result. A change to the content stops a replay at the
// first check that differs, saying so; a bad file is refused and the saved
// game is never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/registration.h"
#include "app/run_result.h"
#include "engine/ghost_track.h"
#include "engine/host.h"
#include "engine/preferences.h"
#include "engine/replay.h"
#include "engine/replay_store.h"
#include "platform/replays.h"
#include "platform/scene.h"
#include "tests/support/Program.h"
#include "tests/support/GameStart.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Result = TestSupport::ProgramResult;

std::vector<Json> TraceEvents(const std::string& trace) {
    std::vector<Json> events;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        Json e = Json::parse(line, nullptr, false);
        if (e.is_object()) events.push_back(std::move(e));
    }
    return events;
}

// The events of each level run of a trace, from its scene event on, with
// their frames counted from the run's first step (1). What only the runner
// or the bot says (its results, log lines, the run's start and end) is left
// out, and so is the last step: the run ends as the next scene loads, whose
// unloading a replay does at its end instead.
std::vector<std::vector<Json>> LevelRuns(const std::vector<Json>& events) {
    std::vector<std::vector<Json>> runs;
    long first = -1;
    for (const Json& e : events) {
        std::string name = e.value("event", "");
        if (name == "scene") {
            first = e.value("index", 0) >= 1 ? e.value("frame", 0L) : -1;
            if (first >= 0) runs.emplace_back();
        }
        if (first < 0 || name == "level_result" || name == "log" || name == "run" || name == "end") continue;
        Json copy = e;
        copy["frame"] = e.value("frame", 0L) - first + 1;
        runs.back().push_back(std::move(copy));
    }
    for (auto& run : runs) {
        long last = run.empty() ? 0 : run.back().value("frame", 0L);
        while (!run.empty() && run.back().value("frame", 0L) == last) run.pop_back();
    }
    return runs;
}

class Replays : public TestSupport::TempDirTest {
protected:
    Result Run(const std::vector<std::string>& args) { return TestSupport::RunRunner(args, _dir / "stderr.txt"); }

    // The bot's runs in a fresh data folder, with their trace.
    Result Play(const fs::path& data, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--autoplay", "--trace"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static int LevelCount() {
        Json build = Json::parse(Slurp(fs::path(TP_CONTENT_DIR) / "build.json"));
        return static_cast<int>(build["scenes"].size()) - 1;
    }
};

// A hundred bot runs in ten sessions of ten levels each, from different levels
// and seeds, the bot at full skill (which wins) and at half (which loses some).
// A session a test, so that the sessions share the cores with the other tests.
class HundredBotRuns : public Replays, public ::testing::WithParamInterface<int> {};

TEST_P(HundredBotRuns, ReplayFromTheirFilesToTheSameTrace) {
    const int levels = LevelCount();
    ASSERT_GE(levels, 1);
    const int session = GetParam();
    const bool fullSkill = session % 2 == 0;
    int replayed = 0, wins = 0, losses = 0;
    std::vector<std::string> playedScenes;
    fs::path data = _dir / "data";
    std::string scene = std::to_string(1 + (session * 7) % levels);
    Result played = Play(data, {"--levels", "10", "--seed", std::to_string(100 + session), "--skill",
                                fullSkill ? "1" : "0.5", "--scene", scene});
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<std::vector<Json>> runs = LevelRuns(TraceEvents(played.out));
    std::vector<std::string> files = Engine::Replay::Store((data / "replays").string()).Runs();
    ASSERT_EQ(files.size(), runs.size()) << "one file a level run";
    for (std::size_t i = 0; i < files.size(); ++i) {
        fs::path file = data / "replays" / files[i];
        Result again = Run({"--headless", "--replay", file.string(), "--trace"});
        ASSERT_EQ(again.status, 0) << file << ": " << again.err;
        std::vector<std::vector<Json>> replay = LevelRuns(TraceEvents(again.out));
        ASSERT_EQ(replay.size(), 1u) << again.out;
        ASSERT_EQ(replay[0].size(), runs[i].size()) << file;
        for (std::size_t k = 0; k < runs[i].size(); ++k) ASSERT_EQ(replay[0][k], runs[i][k]) << file << ", event " << k;
        EXPECT_NE(again.err.find("checks matched"), std::string::npos) << again.err;
        Engine::Replay::Recording rec;
        ASSERT_EQ(Engine::Replay::ReadFile(file.string(), rec), std::nullopt);
        wins += rec.result.outcome == Engine::Replay::Outcome::Win;
        losses += rec.result.outcome == Engine::Replay::Outcome::Loss;
        if (rec.result.outcome != Engine::Replay::Outcome::Unfinished) {
            EXPECT_NE(again.err.find(Engine::Replay::Describe(rec.result)), std::string::npos) << again.err;
        }
        playedScenes.push_back(rec.sceneName);
        ++replayed;
    }
    EXPECT_GE(replayed, 10);
    if (fullSkill)
        EXPECT_GT(wins, 0);
    else
        EXPECT_GT(losses, 0) << "the bot at half skill loses some levels";
    std::sort(playedScenes.begin(), playedScenes.end());
    playedScenes.erase(std::unique(playedScenes.begin(), playedScenes.end()), playedScenes.end());
    EXPECT_GE(playedScenes.size(), static_cast<std::size_t>(std::min(levels, 5)));
}

INSTANTIATE_TEST_SUITE_P(TenSessions, HundredBotRuns, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Session" + std::to_string(info.param);
                         });

// A won level keeps its track beside its best run, and the next run of it,
// with the ghost following that track, replays to the same trace with every
// check matched: the ghost changes nothing of the game.
TEST_F(Replays, ARunWithTheGhostOfABestWinReplaysToTheSameTrace) {
    fs::path data = _dir / "data";
    Result won = Play(data, {"--seed", "1", "--scene", "1"});
    ASSERT_EQ(won.status, 0) << won.err;
    ASSERT_NE(won.out.find("\"win\":true"), std::string::npos) << "the bot wins level 1";
    std::string bytes = Slurp(data / "replays" / Engine::Replay::TrackName(1));
    Engine::Replay::Track track;
    ASSERT_EQ(Engine::Replay::DecodeTrack(bytes, track), std::nullopt);
    EXPECT_GT(track.points.size(), 300u);

    Result again = Play(data, {"--seed", "3", "--skill", "0.5", "--scene", "1"});
    ASSERT_EQ(again.status, 0) << again.err;
    std::vector<std::vector<Json>> runs = LevelRuns(TraceEvents(again.out));
    std::vector<std::string> files = Engine::Replay::Store((data / "replays").string()).Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(files.size(), 2u);
    Result replayed = Run({"--headless", "--replay", (data / "replays" / files.back()).string(), "--trace"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find("checks matched"), std::string::npos) << replayed.err;
    std::vector<std::vector<Json>> replay = LevelRuns(TraceEvents(replayed.out));
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0], runs[0]);
}

TEST_F(Replays, AChangedContentValueStopsTheReplayAtTheFirstDifferingCheck) {
    fs::path content = _dir / "content";
    fs::copy(TP_CONTENT_DIR, content, fs::copy_options::recursive);
    fs::path data = _dir / "data";
    Result played = Play(data, {"--content", content.string(), "--levels", "1", "--seed", "3"});
    ASSERT_EQ(played.status, 0) << played.err;
    fs::path file = data / "replays" / "run-000001.tpr";
    ASSERT_EQ(Run({"--headless", "--content", content.string(), "--replay", file.string()}).status, 0);

    // One object of the recorded level a little higher (the first placed
    // from a prefab): where things are differs from the first step on.
    Json build = Json::parse(Slurp(content / "build.json"));
    fs::path scene = content / build["scenes"][1]["path"].get<std::string>();
    Json level = Json::parse(Slurp(scene));
    std::function<bool(Json&)> raise = [&](Json& j) {
        if (j.is_object() && j.contains("prefab") && j.contains("position") && j["position"].size() == 3) {
            j["position"][1] = j["position"][1].get<double>() + 0.125;
            return true;
        }
        if (j.is_object() || j.is_array())
            for (auto& child : j)
                if (raise(child)) return true;
        return false;
    };
    ASSERT_TRUE(raise(level)) << scene;
    std::ofstream(scene) << level.dump(2);
    Result changed = Run({"--headless", "--content", content.string(), "--replay", file.string()});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find(file.string() + ": the replay stopped at step 60 (1.00 s into the level): "
                                               "the objects' positions"),
              std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find("differed from the recording; the content has changed since the run was recorded"),
              std::string::npos)
        << changed.err;
    EXPECT_EQ(changed.out.find("checks matched"), std::string::npos) << changed.out;
}

TEST_F(Replays, BadRecordingsAreRefusedAndTheSavedGameIsUntouched) {
    fs::path data = _dir / "data";
    ASSERT_EQ(Play(data, {"--levels", "1", "--seed", "4"}).status, 0);
    std::string good = Slurp(data / "replays" / "run-000001.tpr");
    std::string prefs = Slurp(data / "prefs.json");
    ASSERT_FALSE(prefs.empty());
    auto write = [&](const std::string& name, const std::string& bytes) {
        fs::path p = _dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    };
    std::string flipped = good;
    flipped[flipped.size() / 3] ^= 0x41;
    fs::create_directories(_dir / "a folder.tpr");
    ::mkfifo((_dir / "fifo.tpr").c_str(), 0600);
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {write("truncated.tpr", good.substr(0, good.size() * 2 / 3)), "truncated at byte "},
        {write("damaged.tpr", flipped), "damaged: its checksum does not match"},
        {write("huge.tpr", "TPRP" + std::string(Engine::Replay::kMostBytes, '\x80')), "too large"},
        {write("prefs.tpr", prefs), "not a recording of this game"},
        {(_dir / "missing.tpr").string(), "No such file"},
        {(_dir / "a folder.tpr").string(), "not a regular file (a folder)"},
        {(_dir / "fifo.tpr").string(), "not a regular file (a FIFO)"},
    };
    for (const Case& c : cases) {
        Result r = Run({"--headless", "--data-dir", data.string(), "--replay", c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_NE(r.err.find("cannot replay \"" + c.path + "\": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A good one plays on the recording's own values: nothing of the data
    // folder changes, and no recording of the replay is kept.
    Result r =
        Run({"--headless", "--data-dir", data.string(), "--replay", (data / "replays" / "run-000001.tpr").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(data / "prefs.json"), prefs);
    EXPECT_EQ(Engine::Replay::Store((data / "replays").string()).Runs().size(), 1u);
    EXPECT_EQ(Run({"--replay", "x.tpr", "--autoplay"}).status, 2);
}

// A host keeping its storage and runs in memory.
class MemoryHost final : public Engine::Host {};

// The session started on the real content, level 1 asked for.
void StartLevel(Engine::Session& session, std::uint64_t seed) {
    Engine::StartOptions start = TestSupport::GameStart(seed);
    start.runResult = GameRunResult;
    std::string error;
    ASSERT_TRUE(session.Start(start, error)) << error;
    session.GetWorld().RequestLoad(1);
}

// A host that can share runs, keeping what it was handed.
class SharingHost final : public Engine::Host {
public:
    bool CanShareRuns() override { return true; }
    void ShareRun(const std::string& bytes, const Engine::Replay::Recording&) override { shared.push_back(bytes); }
    std::vector<std::string> shared;
};

TEST(ReplaySharing, ASharedRunIsTheRunSoFarAndTheButtonShowsOnlyWhereAHostCanShare) {
    for (bool canShare : {false, true}) {
        SharingHost sharing;
        MemoryHost plain;
        Engine::Host& host = canShare ? static_cast<Engine::Host&>(sharing) : plain;
        Engine::Session session(host);
        StartLevel(session, 8);
        session.Advance(100);
        for (const char* path : {"Canvas/WinPanel/View/Share", "Canvas/LosePanel/View/Share"}) {
            Platform::GameObject* button = Platform::Scenes::Find(path);
            ASSERT_NE(button, nullptr) << path;
            EXPECT_EQ(button->ActiveSelf(), canShare) << path;
        }
        // As a press of the button does during a step.
        Platform::Replays::ShareRun();
        session.Advance(1);
        if (canShare) {
            ASSERT_EQ(sharing.shared.size(), 1u);
            Engine::Replay::Recording run;
            ASSERT_EQ(Engine::Replay::Decode(sharing.shared[0], run), std::nullopt);
            EXPECT_EQ(run.steps.size(), 101u);
            EXPECT_EQ(run.checks.size(), 1u);
        }
        session.Shutdown();
    }
    Engine::Preferences::Reset();
}

}  // namespace
