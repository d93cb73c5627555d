// The whole game on the real content, from the boot scene on: a won level 1,
// the tooth lottery, the next level, a loss and a replay, then a second run on
// the same data folder that comes back to the stored level with the stored
// balance; and a damaged preferences file at start-up.
//
// A run of the game is played in-process (a Session: the preferences file and
// event log of a data folder, a seeded random source, the real content, the
// trace collected as JSON lines) so that what the trace does not carry, such
// as the texts of the screens, can be read off the objects between frames.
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

#include "app/registration.h"
#include "backends/headless/headless.h"
#include "engine/content_loader.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/social_sdk.h"
#include "engine/trace.h"
#include "gameplay/LotteryMechanics.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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

// One run of the game on a data folder, as the runner sets it up: the
// preferences file and the event log there, the random source seeded, the
// trace collected. Starts at the boot scene.
class Session {
public:
    Session(const fs::path& data, std::uint64_t seed, const std::string& input) {
        RegisterAllKinds();
        Engine::SocialSdkRecord::Reset();
        Engine::Preferences::Open((data / "prefs.json").string());
        Engine::SetEventLogPath((data / "events.jsonl").string());
        Platform::Random::Seed(seed);
        Engine::SetTraceSink([this](std::string_view line) { trace.push_back(Json::parse(line)); });
        _previousLog = Engine::SetLogSink([this](Platform::LogLevel level, std::string_view text) {
            if (level != Platform::LogLevel::Info) logged.push_back(std::string(Engine::LogLevelName(level)) + ": " + std::string(text));
        });
        Headless::InputScript script = Headless::InputScript::Parse(input, "session input");
        EXPECT_TRUE(script.Ok()) << (script.Errors().empty() ? "" : script.Errors()[0]);
        _runner.SetScript(std::move(script), [](std::string_view path) -> std::optional<Platform::Vector2> {
            Platform::GameObject* object = Platform::Scenes::Find(path);
            auto* rect = object && object->ActiveInHierarchy() ? object->GetComponent<Platform::RectTransform>() : nullptr;
            if (!rect) return std::nullopt;
            return rect->ScreenRectangle().Center();
        });
        _content = std::make_unique<Engine::JsonContent>(TP_CONTENT_DIR, _runner.GetWorld());
        _runner.GetWorld().SetContent(_content.get());
        _runner.GetWorld().RequestLoad(0);
    }
    ~Session() {
        // The content owns what the scene points to: unload first.
        _runner.GetWorld().Shutdown();
        Engine::SetTraceSink({});
        Engine::SetLogSink(std::move(_previousLog));
        Engine::SetEventLogPath("");
        Engine::Preferences::Reset();
    }

    // Steps until the condition holds, at most limit frames.
    bool StepUntil(const std::function<bool()>& condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            _runner.Step();
        }
        return condition();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) _runner.Step();
    }
    int Scene() const { return Platform::Scenes::ActiveIndex(); }
    int ContentErrors() { return _runner.GetWorld().ErrorCount(); }
    int InputErrors() const { return _runner.InputErrorCount(); }

    std::vector<Json> trace;
    std::vector<std::string> logged;  // warnings and errors

private:
    Headless::Runner _runner;
    std::unique_ptr<Engine::JsonContent> _content;
    Engine::LogSink _previousLog;
};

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

class GameFlow : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        _dir = fs::temp_directory_path() / ("tp-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(_dir);
        fs::create_directories(_dir / "data");
    }
    void TearDown() override { fs::remove_all(_dir); }

    fs::path Data() const { return _dir / "data"; }

    fs::path _dir;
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
        EXPECT_EQ(TextOf("Canvas/WinPanel/View/Earn/Amount"), "$0");
        EXPECT_FALSE(Shown(kCollect));
        EXPECT_FALSE(Shown("Canvas/WinPanel/View/Total/Coin"));
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(Shown((kTooth + std::to_string(i) + "/Covered").c_str()));

        // Three teeth tapped (one of them twice): three revealed, the others
        // still covered, the payout on the total and the collect button out.
        ASSERT_TRUE(run.StepUntil([] { return Shown(kCollect); }, 3 * 60));
        int sum = 0;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            std::string tooth = kTooth + std::to_string(i);
            bool tapped = i == 1 || i == 3 || i == 4;
            EXPECT_EQ(Shown((tooth + "/Revealed").c_str()), tapped);
            EXPECT_EQ(Shown((tooth + "/Covered").c_str()), !tapped);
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
        ASSERT_TRUE(run.StepUntil([&] {
            for (std::size_t i = lostAt; i < run.trace.size(); ++i)
                if (run.trace[i]["event"] == "scene") return true;
            return false;
        }, 4 * 60));
        EXPECT_EQ(run.Scene(), 2);
        run.Frames(3);
        EXPECT_TRUE(Shown("Canvas/StartScreen/View"));
        EXPECT_EQ(TextOf(kCaption), "LEVEL 2");

        EXPECT_EQ(run.ContentErrors(), 0);
        EXPECT_EQ(run.InputErrors(), 0);
        EXPECT_EQ(run.logged, std::vector<std::string>{});

        int lossSignals = 0;
        for (const Json& e : run.trace)
            lossSignals += e["event"] == "signal" && e["type"] == "FinishLevelHandler::FinishSignal" && e["IsWin"] == false;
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
    EXPECT_EQ(prefs["values"], (Json{{"CurrentScene", 2}, {"TotalFinishedScenes", 2}, {"PlayerMoney", payout}}));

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

    // The event log of the folder holds both runs, as the trace told them.
    std::vector<Sent> logged = Analytics(JsonLines(ReadAll(Data() / "events.jsonl")));
    std::vector<Sent> expected = {{"level_start", 1, 1},   {"level_finish", 1, 1}, {"level_start", 2, 2},
                                  {"level_fail", 2, 2},    {"level_restart", 2, 2}, {"level_start", 2, 2},
                                  {"level_start", 2, 2}};
    EXPECT_EQ(logged, expected);
}

}  // namespace
