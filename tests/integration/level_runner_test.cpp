// The real level played by the `toothpaste` runner with scripted input, read
// back from its trace: the start phase, the first tap, a loss by running
// empty, a win by steering, and how the runner treats references that are
// missing in play or cannot be resolved at load.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kInput = std::string(TP_FIXTURES_DIR) + "/input/";
const std::string kRefsLevel = std::string(TP_FIXTURES_DIR) + "/level_refs";

struct Played {
    int status = -1;
    std::string err;
    std::vector<Json> events;  // the trace, one object per stdout line

    std::vector<std::string> Phases() const {
        std::vector<std::string> phases;
        for (const Json& e : events)
            if (e["event"] == "phase") phases.push_back(e["phase"]);
        return phases;
    }
    std::vector<Json> Signals(const std::string& type) const {
        std::vector<Json> found;
        for (const Json& e : events)
            if (e["event"] == "signal" && e["type"] == type) found.push_back(e);
        return found;
    }
    std::vector<Json> FinishSignals(bool isWin) const {
        std::vector<Json> found;
        for (const Json& e : Signals("FinishLevelHandler::FinishSignal"))
            if (e["IsWin"] == isWin) found.push_back(e);
        return found;
    }
    long PhaseFrame(const std::string& phase) const {
        for (const Json& e : events)
            if (e["event"] == "phase" && e["phase"] == phase) return e["frame"];
        return -1;
    }
    int Haptics(const std::string& strength) const {
        int n = 0;
        for (const Json& e : events) n += e["event"] == "haptic" && e["strength"] == strength;
        return n;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> lines;
        for (const Json& e : events)
            if (e["event"] == "log" && e["level"] == "error") lines.push_back(e["text"]);
        return lines;
    }
    const Json& End() const { return events.back(); }
};

class LevelRun : public TestSupport::TempDirTest {
protected:
    // Runs the runner headless with a fixed seed and a data folder of its
    // own; every stdout line must be one JSON object.
    Played Play(const std::vector<std::string>& args) {
        std::string data = (_dir / ("data-" + std::to_string(++_runs))).string();
        _lastData = data;
        std::vector<std::string> all = {"--headless", "--seed", "7", "--data-dir", data};
        all.insert(all.end(), args.begin(), args.end());
        TestSupport::ProgramResult run = TestSupport::RunRunner(all, _dir / "stderr.txt");
        Played r;
        r.status = run.status;
        r.err = run.err;
        std::string& out = run.out;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_TRUE(Json::accept(line)) << line;
            if (Json::accept(line)) r.events.push_back(Json::parse(line));
        }
        return r;
    }

    // The preferences the last run left in its data folder.
    Json StoredPreferences() const {
        std::ifstream in(_lastData + "/prefs.json");
        Json prefs = Json::parse(in, nullptr, false);
        return prefs.is_object() && prefs["values"].is_object() ? prefs["values"] : Json::object();
    }

    std::string _lastData;
    int _runs = 0;
};

TEST_F(LevelRun, CheckContentAcceptsTheRealContent) {
    // Not Play: the check's one line of output is text, not a trace event.
    TestSupport::ProgramResult r =
        TestSupport::RunRunner({"--check-content", "--content", TP_CONTENT_DIR}, _dir / "stderr.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Time is frozen until the first press; the press starts play and nothing
// else changes the phase within two seconds.
TEST_F(LevelRun, LevelWaitsInStartUntilTheFirstTap) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::vector<std::string> phases;
    };
    const Case cases[] = {
        {"no input", {}, {"Start"}},
        {"one tap", {"--input", kInput + "tap_once.txt"}, {"Start", "Game"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--content", TP_CONTENT_DIR, "--scene", "1", "--frames", "120", "--trace"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Played r = Play(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.events.empty());
        std::vector<Json> scenes;
        for (const Json& e : r.events)
            if (e["event"] == "scene") scenes.push_back(e);
        ASSERT_EQ(scenes.size(), 1u);
        EXPECT_EQ(scenes[0]["index"], 1);
        EXPECT_EQ(scenes[0]["name"], "Level 1");
        EXPECT_EQ(r.Phases(), c.phases);
        EXPECT_EQ(r.Signals("StartMenu::OnStartLevel").size(), c.phases.size() - 1);
        EXPECT_EQ(r.Errors(), std::vector<std::string>{});
        EXPECT_EQ(r.End()["frames"], 120);
    }
}

// Left in the centre lane of level 2 the tube meets the holes there and runs
// empty long before the finish line: the loss phase at once, then one lose
// signal per frame of the following 1.5 s, each answered with the teeth count.
TEST_F(LevelRun, TubeLeftUnsteeredRunsEmptyAndLoses) {
    Played r = Play({"--content", TP_CONTENT_DIR, "--scene", "Level 2", "--frames", "600", "--trace", "--input",
                     kInput + "tap_once.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Phases(), (std::vector<std::string>{"Start", "Game", "FinishLose"}));
    EXPECT_EQ(r.End()["contentErrors"], 0);
    EXPECT_EQ(r.Errors(), std::vector<std::string>{});

    long lost = r.PhaseFrame("FinishLose");
    long started = r.PhaseFrame("Game");
    // A full tube drains for 8.75 s; the centre holes make it shorter.
    EXPECT_GT(lost - started, 4 * 60);
    EXPECT_LT(lost - started, 525);
    EXPECT_GE(r.Haptics("heavy"), 1);
    EXPECT_EQ(r.Haptics("light"), 0);
    EXPECT_EQ(r.Haptics("medium"), 0);

    std::vector<Json> lose = r.FinishSignals(false);
    ASSERT_FALSE(lose.empty());
    EXPECT_TRUE(r.FinishSignals(true).empty());
    EXPECT_TRUE(r.Signals("OnTriggerFinishAnimation").empty());
    long first = lose.front()["frame"];
    EXPECT_EQ(first - lost, 90);
    // Consecutive frames, one each, from the first one on.
    for (std::size_t i = 0; i < lose.size(); ++i) EXPECT_EQ(lose[i]["frame"], first + static_cast<long>(i));
    EXPECT_GE(lose.size(), 90u);
    EXPECT_LE(lose.size(), 91u);
    for (const Json& s : lose) {
        EXPECT_EQ(s["AmountOfPoints"], 0);
        EXPECT_EQ(s["ShowPoints"], false);
    }
    std::vector<Json> counts = r.Signals("OnReceiveTeethCount");
    EXPECT_EQ(counts.size(), lose.size());
    for (const Json& c : counts) EXPECT_EQ(c["TeethCount"], 0);
}

// The scripted player takes the side lanes through the dirty teeth and the
// refills, avoids the holes and saws, and crosses the finish line.
TEST_F(LevelRun, SteeringWellCleansTeethAndWins) {
    Played r = Play({"--content", TP_CONTENT_DIR, "--scene", "1", "--frames", "900", "--trace", "--input",
                     kInput + "steer_to_win.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Phases(), (std::vector<std::string>{"Start", "Game", "FinishWin"}));
    EXPECT_EQ(r.Errors(), std::vector<std::string>{});

    std::vector<Json> reached = r.Signals("OnTriggerFinishAnimation");
    ASSERT_EQ(reached.size(), 1u);
    long finish = reached[0]["frame"];
    EXPECT_EQ(r.PhaseFrame("FinishWin"), finish);

    // The view's blend, from the rig's trace: on child 0 until the finish
    // line, then one step a frame to child 1 alone in about a second.
    std::vector<Json> blend;
    for (const Json& e : r.events)
        if (e["event"] == "camera_blend") blend.push_back(e);
    ASSERT_GE(blend.size(), 3u);
    EXPECT_EQ(blend[0]["weight0"], 1.0);
    EXPECT_EQ(blend[0]["weight1"], 0.0);
    EXPECT_LT(blend[0]["frame"], r.PhaseFrame("Game"));
    EXPECT_EQ(blend[1]["frame"], finish);
    for (std::size_t i = 1; i < blend.size(); ++i) {
        EXPECT_EQ(blend[i]["frame"], finish + static_cast<long>(i) - 1) << "one change a frame";
        EXPECT_LT(blend[i]["weight0"], blend[i - 1]["weight0"]);
        EXPECT_GT(blend[i]["weight1"], blend[i - 1]["weight1"]);
        // Each step moves both by the same amount, until weight 0 stops at 0.
        if (i + 1 < blend.size()) {
            EXPECT_NEAR(blend[i]["weight0"].get<double>() + blend[i]["weight1"].get<double>(), 1.0, 1e-5);
        }
    }
    EXPECT_EQ(blend.back()["weight0"], 0.0);
    EXPECT_GE(blend.back()["weight1"], 1.0);
    long blendFrames = blend.back()["frame"].get<long>() - finish + 1;
    EXPECT_GE(blendFrames, 50);
    EXPECT_LE(blendFrames, 70);

    std::vector<Json> win = r.FinishSignals(true);
    ASSERT_EQ(win.size(), 1u);
    EXPECT_EQ(win[0]["frame"], finish + 60);
    EXPECT_EQ(win[0]["ShowPoints"], true);
    EXPECT_TRUE(r.FinishSignals(false).empty());

    int cleaned = static_cast<int>(r.Signals("TeethCountStruct").size());
    EXPECT_GT(cleaned, 0);
    std::vector<Json> counts = r.Signals("OnReceiveTeethCount");
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0]["TeethCount"], cleaned);
    EXPECT_EQ(counts[0]["frame"], win[0]["frame"]);

    // A light pulse per cleaned tooth, a medium one per refill, no hazard hit.
    EXPECT_EQ(r.Haptics("light"), cleaned);
    EXPECT_EQ(r.Haptics("medium"), 3);
    EXPECT_EQ(r.Haptics("heavy"), 0);
}

// The winning routes of the input fixtures: each takes every dirty tooth and
// refill of its level and touches no hole or saw.
TEST_F(LevelRun, FixtureRoutesWinTheirLevelsCleanly) {
    struct Case {
        const char* scene;
        const char* input;
        int dirty, refills;
    };
    const Case cases[] = {
        {"Level 1", "steer_to_win.txt", 24, 3},
        {"Level 2", "steer_to_win_level_2.txt", 27, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Played r = Play({"--content", TP_CONTENT_DIR, "--scene", c.scene, "--frames", "1500", "--trace", "--input",
                         kInput + c.input});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.Phases(), (std::vector<std::string>{"Start", "Game", "FinishWin"}));
        EXPECT_EQ(r.Haptics("light"), c.dirty);
        EXPECT_EQ(r.Haptics("medium"), c.refills);
        EXPECT_EQ(r.Haptics("heavy"), 0);
    }
}

// The settings panel's buttons, pressed through the pointer path: haptics
// switched off are stored and silence the pulses of the teeth cleaned after,
// and the privacy policy opens its address.
TEST_F(LevelRun, SettingsPanelSwitchesHapticsOffAndOpensThePrivacyPolicy) {
    Played r = Play({"--content", TP_CONTENT_DIR, "--scene", "1", "--frames", "300", "--trace", "--input",
                     kInput + "settings_haptics_off.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.End()["inputErrors"], 0);
    EXPECT_EQ(r.Errors(), std::vector<std::string>{});
    std::vector<Json> opened;
    for (const Json& e : r.events)
        if (e["event"] == "open_url") opened.push_back(e);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], "https://example.com/privacy");
    EXPECT_FALSE(r.Signals("TeethCountStruct").empty());
    EXPECT_EQ(r.Haptics("light") + r.Haptics("medium") + r.Haptics("heavy"), 0);
    EXPECT_EQ(StoredPreferences()["Haptic"], 1);
}

// A reference left empty in the level fails where it is first used (the
// tube's pickup effect, when the refill is touched), is logged once, and the
// level plays on to the finish. Runtime errors do not change the exit status.
TEST_F(LevelRun, MissingReferenceFailsWhereItIsUsedAndPlayGoesOn) {
    Played r = Play({"--content", kRefsLevel, "--scene", "Level", "--frames", "300", "--trace", "--input",
                     kInput + "tap_once.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.End()["contentErrors"], 0);
    std::vector<std::string> errors = r.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("MissingReferenceError"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'toothCleaned'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("OnTriggerEnter of PasteAnimation on 'Tube'"), std::string::npos) << errors[0];
    long failedAt = -1;
    for (const Json& e : r.events)
        if (e["event"] == "log" && e["level"] == "error") failedAt = e["frame"];
    EXPECT_GT(failedAt, r.PhaseFrame("Game"));
    EXPECT_EQ(r.Phases(), (std::vector<std::string>{"Start", "Game", "FinishWin"}));
    EXPECT_EQ(r.FinishSignals(true).size(), 1u);
}

TEST_F(LevelRun, UnresolvableReferenceFailsTheLoadNamingFileAndField) {
    Played r = Play({"--content", kRefsLevel, "--scene", "Bad Reference", "--frames", "60"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("scenes/bad_reference.json: /objects/0/components/2/toothPaste: no object \"Tube/Strem\" in "
                         "the scene"),
              std::string::npos)
        << r.err;
}

}  // namespace
