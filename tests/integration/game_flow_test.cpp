// The whole game on the real content, from the boot scene on: a won level 1,
// the tooth lottery, the next level, a loss and a replay, then a second run on
// the same data folder that comes back to the stored level with the stored
// balance; and a damaged preferences file at start-up.
//
// The game is played in-process (a ContentSession on the real content) so
// that what the trace does not carry, such as the texts of the screens, can be
// read off the objects between frames.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using TestSupport::ReadAll;

std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(Json::accept(line)) << line;
        if (Json::accept(line)) lines.push_back(Json::parse(line));
    }
    return lines;
}

// The analytics calls of a trace or an event log as (name, value, level).
struct Sent {
    std::string name;
    double value;
    int level;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.name << "(" << s.value << ", level " << s.level << ")";
}

std::vector<Sent> Analytics(const std::vector<Json>& events) {
    std::vector<Sent> sent;
    for (const Json& e : events)
        if (!e.contains("event") || e["event"] == "analytics")
            sent.push_back({e["name"], e["value"].get<double>(), e["params"]["level"].get<int>()});
    return sent;
}

using Session = TestSupport::ContentSession;

Platform::GameObject* Find(const char* path) { return Platform::Scenes::Find(path); }

bool Shown(const char* path) {
    Platform::GameObject* object = Find(path);
    return object && object->ActiveInHierarchy();
}

std::string TextOf(const std::string& path) {
    Platform::GameObject* object = Platform::Scenes::Find(path);
    auto* text = object ? object->GetComponent<Platform::Text>() : nullptr;
    return text ? text->GetText() : "<no text at " + path + ">";
}

int Multiplier(const std::string& label) { return label.size() == 2 && label[0] == 'X' ? label[1] - '0' : 0; }

constexpr const char* kCaption = "Canvas/LevelCaption";
constexpr const char* kCoins = "Canvas/Coins/Amount";
constexpr const char* kWinView = "Canvas/WinPanel/View";
constexpr const char* kLoseView = "Canvas/LosePanel/View";
constexpr const char* kCollect = "Canvas/WinPanel/View/Collect";
const std::string kTooth = "Canvas/WinPanel/View/Lottery/Tooth ";

// The player of the first run, after the drags of steer_to_win.txt have won
// level 1 (its finish line is crossed at about 13 s, the win panel shows two
// seconds after the win signal, at about 16.2 s).
constexpr const char* kAfterTheWin = R"(
17.0  tap-on  Canvas/WinPanel/View/Lottery/Tooth 1
17.5  tap-on  Canvas/WinPanel/View/Lottery/Tooth 3
17.8  tap-on  Canvas/WinPanel/View/Lottery/Tooth 3   # revealed already: not interactable
18.0  tap-on  Canvas/WinPanel/View/Lottery/Tooth 4
19.0  tap-on  Canvas/WinPanel/View/Collect
# level 2: start it, let the tube run empty, replay once the loss has settled
20.5  tap-on  Canvas/StartScreen/View
29.0  tap-on  Canvas/LosePanel/View/Replay
)";

class GameFlow : public TestSupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(Data());
    }

    fs::path Data() const { return _dir / "data"; }
};

TEST_F(GameFlow, WinLotteryNextLevelLossReplayThenRebootIntoTheStoredLevel) {
    const int cleaned = 24;  // the teeth the scripted route cleans in level 1
    int payout = 0;
    {
        std::string input = ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt") + kAfterTheWin;
        Session run(Data(), 11, input);

        // Boot, then level 1 from the defaults of a fresh install.
        ASSERT_TRUE(run.StepUntil([&] { return run.Scene() == 1; }, 10));
        run.Frames(3);
        EXPECT_EQ(TextOf(kCaption), "LEVEL 1");
        EXPECT_EQ(TextOf(kCoins), "0");
        EXPECT_TRUE(Shown("Canvas/StartScreen/View"));
        EXPECT_EQ(TextOf("Canvas/StartScreen/View/Label"), "TAP TO START");

        // The win: the panel shows with the lottery covered and nothing to collect.
        ASSERT_TRUE(run.StepUntil([] { return Shown(kWinView); }, 17 * 60));
        EXPECT_EQ(TextOf("Canvas/TeethPanel/Cleaned"), std::to_string(cleaned));
        EXPECT_EQ(TextOf("Canvas/WinPanel/View/Cleaned"), std::to_string(cleaned) + " TEETH CLEANED");
        EXPECT_FALSE(Shown(kCollect));
        EXPECT_FALSE(Shown("Canvas/WinPanel/View/Total/Coin"));
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(Shown((kTooth + std::to_string(i) + "/Covered").c_str()));

        // Three teeth tapped (one of them twice): the payout on the total and
        // the collect button out; then the two left are turned over too, dimmed,
        // and only the picked ones count.
        ASSERT_TRUE(run.StepUntil([] { return Shown(kCollect); }, 5 * 60));
        run.Frames(60);  // the total counts up
        int sum = 0;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            std::string tooth = kTooth + std::to_string(i);
            bool tapped = i == 1 || i == 3 || i == 4;
            EXPECT_TRUE(Shown((tooth + "/Revealed").c_str()));
            EXPECT_FALSE(Shown((tooth + "/Covered").c_str()));
            auto* look = Find((tooth + "/Revealed").c_str())->GetComponent<Platform::Image>();
            const Platform::Color gold{1.0f, 0xD2 / 255.0f, 0x4A / 255.0f, 1};
            EXPECT_EQ(look->color == gold, tapped) << "the teeth not picked look different";
            if (!tapped) continue;
            int m = Multiplier(TextOf(tooth + "/Revealed/Multiplier"));
            EXPECT_GE(m, 1);
            EXPECT_LE(m, 3);
            sum += m;
        }
        payout = cleaned * sum;
        EXPECT_EQ(TextOf("Canvas/WinPanel/View/Total/Amount"), std::to_string(payout));
        EXPECT_TRUE(Shown("Canvas/WinPanel/View/Total/Coin"));

        // Collect: the next level, with the player's level number 2 and the
        // balance paid in.
        ASSERT_TRUE(run.StepUntil([&] { return run.Scene() == 2; }, 2 * 60));
        run.Frames(3);
        EXPECT_EQ(TextOf(kCaption), "LEVEL 2");
        EXPECT_EQ(TextOf(kCoins), std::to_string(payout));

        // Left alone, the tube runs empty: the lose panel, then the replay
        // loads level 2 again.
        ASSERT_TRUE(run.StepUntil([] { return Shown(kLoseView); }, 10 * 60));
        EXPECT_FALSE(Shown(kWinView));
        std::size_t lostAt = run.trace.size();
        ASSERT_TRUE(run.StepUntil(
            [&] {
                for (std::size_t i = lostAt; i < run.trace.size(); ++i)
                    if (run.trace[i]["event"] == "scene") return true;
                return false;
            },
            4 * 60));
        EXPECT_EQ(run.Scene(), 2);
        run.Frames(3);
        EXPECT_TRUE(Shown("Canvas/StartScreen/View"));
        EXPECT_EQ(TextOf(kCaption), "LEVEL 2");

        EXPECT_EQ(run.ContentErrors(), 0);
        EXPECT_EQ(run.InputErrors(), 0);
        EXPECT_EQ(run.logged, std::vector<std::string>{});

        int lossSignals = 0;
        for (const Json& e : run.trace)
            lossSignals +=
                e["event"] == "signal" && e["type"] == "FinishLevelHandler::FinishSignal" && e["IsWin"] == false;
        EXPECT_GT(lossSignals, 1) << "the loss is signalled once per frame of its wait";
        // Start and finish carry the player's level number (the finish the one
        // before the increment), the failure the stored scene index, the
        // restart the unchanged level number; one failure for the run of loss
        // signals.
        EXPECT_EQ(Analytics(run.trace), (std::vector<Sent>{{"level_start", 1, 1},
                                                           {"level_finish", 1, 1},
                                                           {"level_start", 2, 2},
                                                           {"level_fail", 2, 2},
                                                           {"level_restart", 2, 2},
                                                           {"level_start", 2, 2}}));
    }
    Json prefs = Json::parse(ReadAll(Data() / "prefs.json"));
    // Level 1 introduced the refills and level 2 the holes: their cards are
    // not shown again.
    EXPECT_EQ(prefs["values"], (Json{{"CurrentScene", 2},
                                     {"TotalFinishedScenes", 2},
                                     {"PlayerMoney", payout},
                                     {"SeenRefills", 1},
                                     {"SeenHoles", 1}}));

    // The second run on the same folder boots into the stored level with the
    // stored balance and reports only its start.
    Session again(Data(), 12, "");
    ASSERT_TRUE(again.StepUntil([&] { return again.Scene() > 0; }, 10));
    EXPECT_EQ(again.Scene(), 2);
    again.Frames(3);
    EXPECT_EQ(TextOf(kCaption), "LEVEL 2");
    EXPECT_EQ(TextOf(kCoins), std::to_string(payout));
    EXPECT_EQ(Analytics(again.trace), (std::vector<Sent>{{"level_start", 2, 2}}));
    EXPECT_EQ(again.logged, std::vector<std::string>{});

    // And so does the program itself, started on that folder.
    TestSupport::ProgramResult program = TestSupport::RunRunner(
        {"--headless", "--data-dir", Data().string(), "--seed", "5", "--frames", "10", "--trace"}, _dir / "stderr.txt");
    ASSERT_EQ(program.status, 0) << program.err;
    std::vector<Json> events = JsonLines(program.out);
    int loaded = -1;
    for (const Json& e : events)
        if (e["event"] == "scene") loaded = e["index"];
    EXPECT_EQ(loaded, 2);
    std::vector<Json> sent;
    for (const Json& e : events)
        if (e["event"] == "analytics") sent.push_back(e);
    EXPECT_EQ(Analytics(sent), (std::vector<Sent>{{"level_start", 2, 2}}));

    // The event log of the folder holds all three runs, as the traces told them.
    std::vector<Sent> logged = Analytics(JsonLines(ReadAll(Data() / "events.jsonl")));
    std::vector<Sent> expected = {{"level_start", 1, 1}, {"level_finish", 1, 1},  {"level_start", 2, 2},
                                  {"level_fail", 2, 2},  {"level_restart", 2, 2}, {"level_start", 2, 2},
                                  {"level_start", 2, 2}, {"level_start", 2, 2}};
    EXPECT_EQ(logged, expected);
}

}  // namespace

namespace {

// A preferences file cut short by a crash or a full disk: the game starts
// from a fresh install's defaults, says which file it set aside, keeps the
// damaged bytes, and never reads them again.
TEST_F(GameFlow, DamagedPreferencesStartFromDefaultsAndKeepTheFileAside) {
    const std::string damaged = R"({"version": 1, "values": {"CurrentScene": 2, "PlayerMon)";
    { std::ofstream(Data() / "prefs.json", std::ios::binary) << damaged; }
    {
        Session run(Data(), 3, "0.5 tap-on Canvas/StartScreen/View\n");
        ASSERT_TRUE(run.StepUntil([&] { return run.Scene() > 0; }, 10));
        EXPECT_EQ(run.Scene(), 1);
        run.Frames(60);
        EXPECT_EQ(TextOf(kCaption), "LEVEL 1");
        EXPECT_EQ(TextOf(kCoins), "0");
        ASSERT_EQ(run.logged.size(), 1u);
        EXPECT_NE(run.logged[0].find((Data() / "prefs.json").string()), std::string::npos) << run.logged[0];
        EXPECT_NE(run.logged[0].find("damaged"), std::string::npos) << run.logged[0];
        EXPECT_EQ(Analytics(run.trace), (std::vector<Sent>{{"level_start", 1, 1}}));
    }
    EXPECT_EQ(ReadAll(Data() / "prefs.json.damaged-1"), damaged);
    // Nothing has been stored since: the damaged file is not in the way.
    EXPECT_FALSE(fs::exists(Data() / "prefs.json"));
}

}  // namespace

namespace {

// The frame-rate overlay of the level screens follows the publishing
// configuration: silent as shipped, a label on every frame once ShowFPS is on.
TEST_F(GameFlow, FrameRateOverlayShowsInLevelsOnlyWhenTheConfigurationAsks) {
    fs::path content = _dir / "content";
    fs::copy(TP_CONTENT_DIR, content, fs::copy_options::recursive);
    fs::path config = content / "resources" / "BrimloPublishingConfig.json";
    Json shown = Json::parse(ReadAll(config));
    shown["ShowFPS"] = true;
    struct Case {
        const char* name;
        std::string contentDir;
        bool labels;
    };
    const Case cases[] = {{"as shipped", TP_CONTENT_DIR, false}, {"ShowFPS on", content.string(), true}};
    { std::ofstream(config) << shown.dump(); }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run(Data(), 1, "", 0, c.contentDir);
        ASSERT_TRUE(run.StepUntil([&] { return run.Scene() == 1; }, 10));
        run.Frames(30);
        std::span<const Engine::Gui::DrawnLabel> labels = Engine::Gui::Labels();
        ASSERT_EQ(labels.size(), c.labels ? 1u : 0u);
        if (c.labels) {
            EXPECT_NE(labels[0].text.find(" fps)"), std::string::npos) << labels[0].text;
        }
        EXPECT_EQ(run.logged, std::vector<std::string>{});
    }
}

}  // namespace
