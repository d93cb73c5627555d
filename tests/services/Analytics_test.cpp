// The analytics facade and the social SDK it reports to: the app event of
// each call, one failure per run, the event log file and the trace line.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/social_sdk.h"
#include "engine/state.h"
#include "engine/trace.h"
#include "services/AnalyticsHandler.h"
#include "services/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Engine::SocialSdkRecord;
using Platform::SocialSdk::Parameters;
using Template::Scripts::Analytics::AnalyticsHandler;

// Checks what the analytics handler sends by calling it in a loaded scene and reading the results
// from three places: the SDK's in-memory record, the event log file and the trace sink. The
// record, the log path and the sink are shared by the whole process rather than owned by a scene.
// Tests therefore reset the record before counting events, and the teardown puts back the path and
// the sink. Two scenes with a handler each let a test replace the handler while the shared state
// lives on.
class AnalyticsTest : public ::testing::Test {
protected:
    // The state is reset before the first load, because loading creates the handler that
    // initialises the SDK, and one test counts initialisations from here.
    void SetUp() override {
        Template::RegisterServicesKinds();
        Engine::State::Current().Reset();
        for (const char* name : {"Level", "Next level"})
            w.Add(name, [](Engine::World&) { TestSupport::Attach<AnalyticsHandler>(TestSupport::Object("System")); });
        w.Load(0);
    }
    // The path and the sink would outlive the test. The sink of the trace test holds a reference
    // to a local vector, so it must be gone before another event is traced.
    void TearDown() override {
        Engine::SetEventLogPath("");
        Engine::SetTraceSink({});
        // The directory is set only by tests that called TempDir.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    static AnalyticsHandler& Handler() { return *Platform::Scenes::Find("System")->GetComponent<AnalyticsHandler>(); }
    static const std::vector<Engine::SocialSdkEvent>& Events() { return SocialSdkRecord::Get().events; }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& e : Events()) names.push_back(e.name);
        return names;
    }
    // The random seed can be the same in two runs, which gives the same name, so whatever an
    // earlier run left there is removed first.
    std::filesystem::path TempDir() {
        dir = std::filesystem::temp_directory_path() /
              ("services-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }
    // A last line without a newline is returned like the others, so a torn line counts in the
    // size. A file that can't be opened gives an empty list.
    static std::vector<std::string> ReadLines(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TestSupport::World w;
    std::filesystem::path dir;
};

TEST_F(AnalyticsTest, EachCallLogsItsAppEvent) {
    struct Case {
        const char* call;
        std::function<void(AnalyticsHandler&)> make;
        std::string name;
        float value;
        Parameters parameters;
    };
    // For the level calls the event value is the level as a float, while the parameter keeps it as
    // an integer. CustomEvent has no number of its own and sends 1 with the text under "param".
    const Case cases[] = {
        {"LevelStart(3)", [](AnalyticsHandler& h) { h.LevelStart(3); }, "level_start", 3.0f, {{"level", 3}}},
        {"LevelFinish(4)", [](AnalyticsHandler& h) { h.LevelFinish(4); }, "level_finish", 4.0f, {{"level", 4}}},
        {"LevelFail(5)", [](AnalyticsHandler& h) { h.LevelFail(5); }, "level_fail", 5.0f, {{"level", 5}}},
        {"Restart(6)", [](AnalyticsHandler& h) { h.Restart(6); }, "level_restart", 6.0f, {{"level", 6}}},
        {"CustomEvent(abc)",
         [](AnalyticsHandler& h) { h.CustomEvent("abc"); },
         "fb_mobile_spent_credits",
         1.0f,
         {{"param", std::string("abc")}}},
    };
    for (const Case& c : cases) {
        // Emptying the record for each case makes Events()[0] the event of this call.
        SocialSdkRecord::Reset();
        c.make(Handler());
        ASSERT_EQ(Events().size(), 1u) << c.call;
        const auto& e = Events()[0];
        EXPECT_EQ(e.name, c.name) << c.call;
        ASSERT_TRUE(e.value.has_value()) << c.call;
        EXPECT_EQ(*e.value, c.value) << c.call;
        EXPECT_EQ(e.parameters, c.parameters) << c.call;
    }
}

TEST_F(AnalyticsTest, ARunOfFailuresIsReportedOnceUntilStartFinishOrRestart) {
    // S start, E finish, R restart, F fail; '|' loads the scene again, which
    // creates a new handler.
    struct Case {
        const char* calls;
        std::vector<std::string> sent;
    };
    // In "FFSFF" the first F is sent and the second is swallowed, S is sent and ends the run, the
    // next F is sent again and the last is swallowed, which leaves three events.
    const Case cases[] = {
        {"FF", {"level_fail"}},
        {"FRF", {"level_fail", "level_restart", "level_fail"}},
        {"FSF", {"level_fail", "level_start", "level_fail"}},
        {"FEF", {"level_fail", "level_finish", "level_fail"}},
        {"FFSFF", {"level_fail", "level_start", "level_fail"}},
        {"F|F", {"level_fail", "level_fail"}},
    };
    for (const Case& c : cases) {
        // A fresh handler keeps a failure run of the previous case from swallowing the first F of
        // this one. The record is emptied after the load, so it holds only what the calls send.
        w.Load(0);
        SocialSdkRecord::Reset();
        for (const char* p = c.calls; *p; ++p) {
            switch (*p) {
                case 'S': Handler().LevelStart(1); break;
                case 'E': Handler().LevelFinish(1); break;
                case 'R': Handler().Restart(1); break;
                case 'F': Handler().LevelFail(1); break;
                // Handler() looks the component up again on each call, so the next letter reaches
                // the handler of the newly loaded scene.
                case '|': w.Load(1); break;
            }
        }
        EXPECT_EQ(EventNames(), c.sent) << c.calls;
    }
}

TEST_F(AnalyticsTest, DisablingLogsAsdsadAndSendsNothing) {
    SocialSdkRecord::Reset();
    Engine::LogCapture log;
    Handler().SetEnabled(false);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Platform::LogLevel::Info);
    EXPECT_EQ(log.Lines()[0].text, "asdsad");
    EXPECT_TRUE(Events().empty());
}

TEST_F(AnalyticsTest, TheSdkIsInitialisedOnceAcrossScenes) {
    EXPECT_TRUE(SocialSdkRecord::Get().initialized);
    EXPECT_EQ(SocialSdkRecord::Get().initCalls, 1);
    // Each load brings a new handler, so the knowledge that the SDK is running has to outlive the
    // component.
    w.Load(1);
    w.Load(0);
    EXPECT_EQ(SocialSdkRecord::Get().initCalls, 1);
}

TEST_F(AnalyticsTest, EventsAreAppendedToTheEventLogOneJsonLineEach) {
    auto path = TempDir() / "events.jsonl";
    {
        // The inner scope closes the stream, so the earlier line is in the file before the log is
        // used.
        std::ofstream earlier(path);
        earlier << "{\"name\":\"from an earlier run\"}\n";
    }
    Engine::SetEventLogPath(path.string());
    w.Frames(5);
    // Taken in the same frame as the LevelStart call, so the logged time must equal it. The frame
    // run afterwards gives the custom event a later time.
    double startTime = w.world.UnscaledTime();
    Handler().LevelStart(1);
    w.Frames(1);
    Handler().CustomEvent("say \"hi\"\n");

    auto lines = ReadLines(path);
    // A line break written raw from the custom text would split its entry and make four lines
    // here.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"name\":\"from an earlier run\"}") << "append, never truncate";
    // Searching backwards from position 0 can match only at the start, so this compares a prefix.
    // The time after it varies and is checked as a parsed number below.
    EXPECT_EQ(lines[1].rfind("{\"name\":\"level_start\",\"value\":1.0,\"params\":{\"level\":1},\"time\":", 0), 0u)
        << lines[1];
    auto start = nlohmann::json::parse(lines[1]);
    EXPECT_DOUBLE_EQ(start["time"].get<double>(), startTime);
    auto custom = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(custom["name"], "fb_mobile_spent_credits");
    EXPECT_EQ(custom["value"], 1.0);
    EXPECT_EQ(custom["params"]["param"], "say \"hi\"\n");
    EXPECT_GT(custom["time"].get<double>(), startTime);
}

// A full disk cuts a line short: it is taken back, and a torn last line left
// by an earlier run is cut off when the log opens, so every line of the log
// reads as JSON once there is room again.
TEST_F(AnalyticsTest, EventLogLinesAreWholeOrAbsentAfterAFullDisk) {
    auto path = TempDir() / "events.jsonl";
    // An empty or unreadable file fails too, since otherwise having no lines would count as
    // success.
    auto everyLineParses = [&] {
        auto lines = ReadLines(path);
        for (const std::string& line : lines)
            if (!nlohmann::json::accept(line)) return false;
        return !lines.empty();
    };
    std::ofstream(path) << "{\"name\":\"from an earlier run\"}\n";
    // The disk full 30 bytes on: the file may grow no further (the file size
    // limit stands in for the disk, in a process of its own).
    pid_t pid = ::fork();
    // The limit can't be raised again by an ordinary process, so only the child takes it on.
    // SIGXFSZ would kill the child by default; when ignored, the write fails with an error the log
    // can handle.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // An event can't fit in the 30 bytes: {"name":"level_start","value":1.0 alone takes 33.
        struct rlimit limit = {static_cast<rlim_t>(std::filesystem::file_size(path) + 30),
                               static_cast<rlim_t>(std::filesystem::file_size(path) + 30)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Engine::SetEventLogPath(path.string());
        Engine::LogCapture log;
        // Failed expectations in the child would not reach the parent, so the outcome travels as
        // the exit code. _exit also skips the fixture's teardown, which would delete the directory
        // the parent still needs.
        for (int level = 1; level <= 3; ++level) Handler().LevelStart(level);
        ::_exit(log.Contains("taken back") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // A remnant of a cut line would be counted as a second line.
    EXPECT_EQ(ReadLines(path).size(), 1u);
    // Room again: the next events are whole lines.
    Engine::SetEventLogPath(path.string());
    Handler().LevelStart(4);
    EXPECT_TRUE(everyLineParses());
    EXPECT_EQ(ReadLines(path).size(), 2u);

    // A torn line from a run that could not take it back (killed mid-write).
    std::ofstream(path, std::ios::app) << "{\"name\":\"level_finish\"";
    Engine::SetEventLogPath(path.string());
    // The capture starts after the path is set and still sees the message below, so the file is
    // opened at the first event and not by SetEventLogPath.
    Engine::LogCapture log;
    Handler().LevelStart(5);
    // The torn text {"name":"level_finish" is 9 + 12 + 1 = 22 bytes long.
    EXPECT_TRUE(log.Contains("its last line was cut off (22 bytes)"));
    EXPECT_TRUE(everyLineParses());
    // The two whole lines stay, and the new event takes the place of the torn one.
    EXPECT_EQ(ReadLines(path).size(), 3u);
}

TEST_F(AnalyticsTest, EachEventIsTracedAsAnAnalyticsLine) {
    std::vector<std::string> lines;
    Engine::SetTraceSink([&](std::string_view line) {
        // The sink is handed other trace lines as well. The text is copied, as a view need not
        // stay valid after the call.
        if (line.find("\"event\":\"analytics\"") != std::string_view::npos) lines.emplace_back(line);
    });
    Handler().LevelStart(1);
    Handler().CustomEvent("abc");
    // No frame runs between the calls and this read, so both lines carry this number.
    long frame = w.world.FrameCount();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "{\"frame\":" + std::to_string(frame) +
                  ",\"event\":\"analytics\",\"name\":\"level_start\",\"value\":1.0,\"params\":{\"level\":1}}");
    EXPECT_EQ(lines[1], "{\"frame\":" + std::to_string(frame) +
                            ",\"event\":\"analytics\",\"name\":\"fb_mobile_spent_credits\",\"value\":1.0,"
                            "\"params\":{\"param\":\"abc\"}}");
}

TEST_F(AnalyticsTest, AnUnwritableEventLogWarnsOnceAndTheGameGoesOn) {
    auto folder = TempDir();
    // The first path lies in a folder that does not exist, and the second is itself a folder.
    std::vector<std::string> paths = {(folder / "missing" / "events.jsonl").string(), folder.string()};
    if (std::filesystem::exists("/dev/full")) paths.push_back("/dev/full");  // a device, refused
    // A FIFO without a reader would block the game at its first event.
    std::string fifo = (folder / "fifo.jsonl").string();
    if (::mkfifo(fifo.c_str(), 0644) == 0) paths.push_back(fifo);
    for (const std::string& path : paths) {
        SocialSdkRecord::Reset();
        Engine::SetEventLogPath(path);
        Engine::LogCapture log;
        for (int level = 1; level <= 3; ++level) Handler().LevelStart(level);
        // Three events give one warning, and each new path gets a warning of its own. The SDK
        // still receives all three events.
        EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1) << path;
        EXPECT_TRUE(log.Contains(path)) << path;
        EXPECT_EQ(Events().size(), 3u) << path;
    }
}

}  // namespace
