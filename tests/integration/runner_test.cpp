// The `toothpaste` runner as a program: exit codes, error lines naming the
// file and place, the trace stream, and replays that repeat exactly.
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

// Content folder made for these tests, with "Main" at index 0 and "Broken" at index 1. Tests that
// pass no --content run on the runner's default content instead.
const std::string kFixture = std::string(TP_FIXTURES_DIR) + "/runner";

using Result = TestSupport::ProgramResult;

// Each test writes the input it needs into the test's folder, runs the runner as a separate
// process, then checks only its exit status, stdout and stderr.
class RunnerProgram : public TestSupport::TempDirTest {
protected:
    // Runs the runner with a data folder of its own (so no run sees the
    // preferences of another).
    Result Run(const std::vector<std::string>& args) {
        // The counter goes up before it is used, so the first two runs of a test get data-1 and
        // data-2. The caller's arguments follow the folder option.
        std::vector<std::string> all = {"--data-dir", (_dir / ("data-" + std::to_string(++_runs))).string()};
        all.insert(all.end(), args.begin(), args.end());
        return TestSupport::RunRunner(all, _dir / "stderr.txt");
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        fs::path p = _dir / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the runner is started on it.
        std::ofstream(p) << text;
        return p.string();
    }

    // Googletest builds a new fixture object for each test, so the count starts again from 0 in
    // every one.
    int _runs = 0;
};

TEST_F(RunnerProgram, ExitCodesForHelpAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;  // in stdout for 0, in stderr otherwise
    };
    // Status 2 is expected for a command line that can't be accepted, including a scene the
    // content doesn't list, and 1 for a content folder that can't be used. "-3" must be read as
    // the value of --frames, not as another option. The 20-digit index is larger than 64 bits can
    // hold (the unsigned maximum is 18446744073709551615), and must still be reported as out of
    // range rather than wrap round to a valid scene.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: toothpaste"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"--frames", "-3"}, 2, "bad value \"-3\" for --frames"},
        {{"--screen", "540"}, 2, "bad value \"540\" for --screen"},
        {{"--seed"}, 2, "option --seed needs a value"},
        {{"--headless", "--content", kFixture, "--scene", "Nope"}, 2, "no scene \"Nope\""},
        {{"--headless", "--content", kFixture, "--scene", "7"},
         2,
         "scene index 7 is out of range: the build list and its samples go from 0 to 1 (scenes: 0 \"Main\", 1 "
         "\"Broken\")"},
        {{"--headless", "--content", kFixture, "--scene", "99999999999999999999"}, 2, "is out of range"},
        {{"--headless", "--content", "/nonexistent/content"}, 1, "\"/nonexistent/content\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        // The stream to search follows the expected status, not the actual one, and the message
        // may stand anywhere in it.
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.message), std::string::npos) << r.err;
    }
}

// --scene as a player would type it: the list says "Level 1", and "level 1"
// or an index with leading zeros mean the same scene.
TEST_F(RunnerProgram, SceneByNameInAnyCaseOrByIndex) {
    for (const char* scene : {"Level 1", "level 1", "LEVEL 1", "1", "0000000001"}) {
        SCOPED_TRACE(scene);
        Result r = Run({"--headless", "--scene", scene, "--frames", "1", "--trace"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(R"("event":"run",)"), std::string::npos) << r.out;
        // The comma closes the number, so scene 10 or 12 would not match.
        EXPECT_NE(r.out.find(R"("scene":1,)"), std::string::npos) << r.out;
    }
}

TEST_F(RunnerProgram, MalformedSceneFailsNamingTheFile) {
    // "Broken" is in the build list, so the name resolves and the failure comes from loading its
    // file. That is why the status is 1, not the 2 of an unknown name.
    Result r = Run({"--headless", "--content", kFixture, "--scene", "Broken", "--frames", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
}

TEST_F(RunnerProgram, BadInputLineFailsWithFileAndLine) {
    // Only the second line holds an unknown action, so the expected ":2:" also pins down that
    // lines are counted from 1.
    std::string input = WriteFile("input.txt", "0.5 down 270 800\n0.7 jump\n0.9 up\n");
    Result r = Run({"--headless", "--content", kFixture, "--input", input, "--frames", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(input + ":2: unknown action \"jump\""), std::string::npos) << r.err;
}

TEST_F(RunnerProgram, TapOnNeedsAnExistingElement) {
    std::string input = WriteFile("taps.txt", "0.1 tap-on Canvas/Play Button\n0.2 tap-on Canvas/Gone\n");
    Result r = Run({"--headless", "--content", kFixture, "--input", input, "--frames", "30"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find(":1:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(input + ":2: tap-on: no active user-interface element \"Canvas/Gone\""), std::string::npos)
        << r.err;
}

TEST_F(RunnerProgram, TraceIsOneJsonObjectPerLineWithTheSceneEvent) {
    Result r = Run({"--headless", "--content", kFixture, "--scene", "Main", "--frames", "3", "--trace"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int scenes = 0;
    while (std::getline(lines, line)) {
        // Checked before parsing because parse throws on malformed text, while this stops the test
        // and prints the line.
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        auto event = nlohmann::json::parse(line);
        // Indexing a missing key of a non-const object yields null, so an event without a frame
        // fails here instead of throwing.
        ASSERT_TRUE(event["frame"].is_number_integer()) << line;
        if (event["event"] == "scene") {
            ++scenes;
            EXPECT_EQ(event["index"], 0);
            EXPECT_EQ(event["name"], "Main");
        }
    }
    // Without this count, a trace with no scene event would pass, as the checks inside the loop
    // would never run.
    EXPECT_EQ(scenes, 1) << r.out;
}

TEST_F(RunnerProgram, SameSeedAndInputGiveTheSameOutput) {
    std::string input = WriteFile("play.txt", "1.0 down 270 800\n1.2 move 330 800\n1.5 up\n");
    std::vector<std::string> args = {"--headless", "--trace", "--seed", "42", "--input", input, "--frames", "240"};
    // Both runs share the arguments and input file but get separate data folders, so nothing the
    // first one saves can alter the second.
    Result first = Run(args);
    Result second = Run(args);
    EXPECT_EQ(first.status, 0) << first.err;
    // Two empty outputs would also compare equal, so the first must hold something.
    EXPECT_FALSE(first.out.empty());
    EXPECT_EQ(first.out, second.out);
}

}  // namespace

namespace {

// Each sample scene of the real content, named on the command line with the
// input file written for it: it loads by name and runs without an error.
TEST_F(RunnerProgram, SampleScenesRunByNameWithTheirInputFiles) {
    const std::string input = std::string(TP_FIXTURES_DIR) + "/input/";
    const std::pair<const char*, const char*> cases[] = {
        {"Sample Input Injection", "samples_move_diagonal.txt"},
        {"Sample Input Signals", "samples_move_diagonal.txt"},
        {"Sample Pool", "samples_pool.txt"},
        {"Sample Money", "samples_money.txt"},
        {"Sample Get Rigidbody", "samples_space_only.txt"},
    };
    for (const auto& [scene, file] : cases) {
        SCOPED_TRACE(scene);
        // No --frames is given, so the length of the run is left to the runner.
        Result r = Run({"--headless", "--scene", scene, "--input", input + file, "--seed", "1", "--trace"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        int loads = 0;
        for (std::string line; std::getline(lines, line);) {
            auto event = nlohmann::json::parse(line);
            // The comparison adds 1 for the named scene and 0 for another, so the total of 1
            // expected below means it was loaded exactly once.
            if (event["event"] == "scene") loads += event["name"] == scene;
            // Any log event at another level, such as a warning, fails the sample even when the
            // exit status is 0.
            if (event["event"] == "log") {
                EXPECT_EQ(event["level"], "info") << line;
            }
            if (event["event"] == "end") {
                EXPECT_EQ(event["contentErrors"], 0);
                EXPECT_EQ(event["inputErrors"], 0);
            }
        }
        EXPECT_EQ(loads, 1) << r.out;
    }
}

}  // namespace
