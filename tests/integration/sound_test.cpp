// The game's sounds on the real content, read back from the runner's trace:
// a won level plays its effects in the frames of the events they belong to,
// the Sound switch of the settings panel silences them and stays off in the
// next run, and a hazard sounds once per hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kInput = std::string(TP_FIXTURES_DIR) + "/input/";

// The win of steer_to_win.txt, then the lottery: the win panel shows at about
// 16.2 s; the second tap on tooth 3 meets a revealed tooth and picks nothing.
constexpr const char* kLottery = R"(
17.0  tap-on  Canvas/WinPanel/View/Lottery/Tooth 1
17.5  tap-on  Canvas/WinPanel/View/Lottery/Tooth 3
17.8  tap-on  Canvas/WinPanel/View/Lottery/Tooth 3
18.0  tap-on  Canvas/WinPanel/View/Lottery/Tooth 4
)";

// Sound switched off in the settings panel before the level starts.
constexpr const char* kSoundOff = R"(
0.2   tap-on  Canvas/SettingsButton
0.3   tap-on  Canvas/SettingsPanel/SoundOff
0.4   tap-on  Canvas/SettingsButton
)";

struct Trace {
    int status = -1;
    std::string err;
    std::vector<Json> events;

    std::vector<Json> Events(const std::string& event) const {
        std::vector<Json> found;
        for (const Json& e : events)
            if (e["event"] == event) found.push_back(e);
        return found;
    }
    std::vector<long> SoundFrames(const std::string& name) const {
        std::vector<long> frames;
        for (const Json& e : Events("sound"))
            if (e["name"] == name) frames.push_back(e["frame"]);
        return frames;
    }
    std::vector<long> SignalFrames(const std::string& type) const {
        std::vector<long> frames;
        for (const Json& e : Events("signal"))
            if (e["type"] == type) frames.push_back(e["frame"]);
        return frames;
    }
    std::vector<long> HapticFrames(const std::string& strength) const {
        std::vector<long> frames;
        for (const Json& e : Events("haptic"))
            if (e["strength"] == strength) frames.push_back(e["frame"]);
        return frames;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> lines;
        for (const Json& e : Events("log"))
            if (e["level"] == "error") lines.push_back(e["text"]);
        return lines;
    }
};

class SoundRun : public TestSupport::TempDirTest {
protected:
    // A level of the real content (build index; level 1 unless given),
    // played by the runner with this input; the data folder is kept across
    // runs of one test, as a player's is.
    Trace Play(const std::string& input, long frames, int scene = 1) {
        fs::path file = _dir / ("input-" + std::to_string(++_runs) + ".txt");
        std::ofstream(file) << input;
        TestSupport::ProgramResult run = TestSupport::RunRunner(
            {"--headless", "--seed", "7", "--data-dir", (_dir / "data").string(), "--content", TP_CONTENT_DIR,
             "--scene", std::to_string(scene), "--frames", std::to_string(frames), "--trace", "--input", file.string()},
            _dir / "stderr.txt");
        Trace t;
        t.status = run.status;
        t.err = run.err;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            if (Json::accept(line)) t.events.push_back(Json::parse(line));
        return t;
    }

    int _runs = 0;
};

std::string WinInput() { return TestSupport::ReadAll(kInput + "steer_to_win.txt") + kLottery; }

TEST_F(SoundRun, WinPlaysEachSoundInTheFrameOfItsEvent) {
    Trace t = Play(WinInput(), 1140);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.Errors(), std::vector<std::string>{});

    // A clean per cleaned tooth and a refill per pickup, in their frames.
    EXPECT_FALSE(t.SoundFrames("clean").empty());
    EXPECT_EQ(t.SoundFrames("clean"), t.SignalFrames("TeethCountStruct"));
    EXPECT_EQ(t.SoundFrames("refill"), t.HapticFrames("medium"));
    EXPECT_EQ(t.SoundFrames("refill").size(), 3u);
    EXPECT_EQ(t.SoundFrames("finish"), t.SignalFrames("OnTriggerFinishAnimation"));
    EXPECT_EQ(t.SoundFrames("win"), t.SignalFrames("FinishLevelHandler::FinishSignal"));
    EXPECT_TRUE(t.SoundFrames("lose").empty());
    EXPECT_EQ(t.SoundFrames("pick").size(), 3u);
    EXPECT_EQ(t.SoundFrames("coins"), t.SignalFrames("FinishLevelHandler::OnReceiveMoney"));
    ASSERT_EQ(t.SoundFrames("coins").size(), 1u);
    // The third pick pays: its sound and the coins share the frame.
    EXPECT_EQ(t.SoundFrames("pick").back(), t.SoundFrames("coins").front());

    // The order of the effects, each run of one sound taken once.
    std::vector<std::string> order;
    for (const Json& e : t.Events("sound")) {
        std::string name = e["name"];
        if (name == "tap" || name == "music") continue;
        if (order.empty() || order.back() != name) order.push_back(name);
    }
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(order.front(), "clean");
    EXPECT_NE(std::find(order.begin(), order.end(), "refill"), order.end());
    std::vector<std::string> end(order.end() - 4, order.end());
    EXPECT_EQ(end, (std::vector<std::string>{"finish", "win", "pick", "coins"}));

    // The music loops from the level's start and stops for the jingle.
    std::vector<Json> music;
    for (const Json& e : t.Events("sound"))
        if (e["name"] == "music") music.push_back(e);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["loop"], true);
    ASSERT_EQ(t.Events("sound_stop").size(), 1u);
    EXPECT_EQ(t.Events("sound_stop")[0]["frame"], t.SoundFrames("win").front());

    // Repeated cleans rise in pitch along the streak, never below the sound's
    // own, and the same seed gives the same pitches.
    std::vector<double> pitches;
    for (const Json& e : t.Events("sound"))
        if (e["name"] == "clean") pitches.push_back(e["pitch"]);
    EXPECT_TRUE(std::is_sorted(pitches.begin(), pitches.end()));
    EXPECT_GT(pitches.back(), pitches.front());
    for (double p : pitches) EXPECT_GE(p, 1.0);
    Trace again = Play(WinInput(), 1140);
    EXPECT_EQ(again.Events("sound"), t.Events("sound"));
}

TEST_F(SoundRun, SoundSwitchedOffSilencesTheEffectsAndStaysOffInTheNextRun) {
    Trace first = Play(std::string(kSoundOff) + TestSupport::ReadAll(kInput + "steer_to_win.txt"), 900);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(first.Events("sound_mute").size(), 1u);
    long muted = first.Events("sound_mute")[0]["frame"];
    EXPECT_EQ(first.Events("sound_mute")[0]["muted"], true);
    for (const Json& e : first.Events("sound")) EXPECT_LT(e["frame"].get<long>(), muted) << e.dump();
    // The level was played all the same: its teeth were cleaned and it was won.
    EXPECT_FALSE(first.SignalFrames("TeethCountStruct").empty());
    EXPECT_EQ(first.SignalFrames("OnTriggerFinishAnimation").size(), 1u);

    std::ifstream prefs(_dir / "data" / "prefs.json");
    EXPECT_EQ(Json::parse(prefs)["values"]["Sound"], 1);

    // The next run: muted before anything asks for a sound; the music is in
    // place but silent, and no effect is played.
    Trace next = Play(WinInput(), 1140);
    ASSERT_EQ(next.status, 0) << next.err;
    ASSERT_FALSE(next.Events("sound_mute").empty());
    EXPECT_EQ(next.Events("sound_mute")[0]["muted"], true);
    EXPECT_EQ(next.SignalFrames("FinishLevelHandler::OnReceiveMoney").size(), 1u);
    for (const Json& e : next.Events("sound")) EXPECT_EQ(e["name"], "music") << e.dump();
}

TEST_F(SoundRun, HazardSoundsOncePerHit) {
    // Left unsteered in level 2 (the first with holes), the tube runs over the
    // holes of the middle lane until its paste runs out.
    Trace t = Play(TestSupport::ReadAll(kInput + "tap_once.txt"), 900, 2);
    ASSERT_EQ(t.status, 0) << t.err;
    std::vector<long> hits = t.HapticFrames("heavy");
    ASSERT_FALSE(hits.empty());
    std::vector<long> sounded = t.SoundFrames("hole");
    for (long f : t.SoundFrames("saw")) sounded.push_back(f);
    std::sort(sounded.begin(), sounded.end());
    EXPECT_EQ(sounded, hits);
    // The loss is heard once, however often its signal repeats.
    EXPECT_EQ(t.SoundFrames("lose").size(), 1u);
    EXPECT_GT(t.SignalFrames("FinishLevelHandler::FinishSignal").size(), 1u);
}

}  // namespace
