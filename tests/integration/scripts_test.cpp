// The repository's two entry scripts as a newcomer meets them: ./play.sh on
// a machine without a display shows the bot playing and says how to play for
// real, arguments passed to it are not overridden, and --help of either
// answers before building anything.
//
// play.sh runs the runner built here (TP_RUNNER) instead of installing and
// building, so these tests cost a few seconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;
using Result = TestSupport::ProgramResult;
using TestSupport::ShellQuote;

std::vector<std::string> LevelLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("level ", 0) == 0) lines.push_back(line);
    return lines;
}

class EntryScripts : public TestSupport::TempDirTest {
protected:
    // play.sh with no display; HOME and XDG_DATA_HOME point into the test's
    // folder, so a saved game it should leave alone would show up there.
    Result Play(const std::string& args) {
        std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY TP_RUNNER=" + ShellQuote(TP_RUNNER) +
                          " HOME=" + ShellQuote(_dir.string()) + " XDG_DATA_HOME=" + ShellQuote(Home().string());
        return TestSupport::RunCommand(env + " " + ShellQuote(std::string(TP_SOURCE_DIR) + "/play.sh") + " " + args,
                                       _dir / "stderr.txt");
    }
    fs::path Home() const { return _dir / "xdg"; }
};

TEST_F(EntryScripts, PlayWithoutDisplayShowsTheBotThenHowToPlay) {
    Result r = Play("");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> levels = LevelLines(r.out);
    ASSERT_EQ(levels.size(), 3u) << r.out;
    EXPECT_EQ(levels[0].rfind("level 1 (Level 1): ", 0), 0u) << levels[0];
    EXPECT_NE(r.err.find("backends/web/serve.sh"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("http://127.0.0.1:8080/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
    // The demonstration plays in a folder of its own: the player's saved
    // game is neither read nor written.
    EXPECT_FALSE(fs::exists(Home() / "toothpaste" / "prefs.json"));
}

TEST_F(EntryScripts, PlayPassesArgumentsAsGiven) {
    struct Case {
        std::string args;
        std::size_t levels;
    };
    std::string data = ShellQuote((_dir / "data").string());
    const Case cases[] = {
        {"--autoplay --levels 3 --seed 1 --data-dir " + data, 3},
        {"--autoplay --levels 2 --seed 1 --frames 30000 --data-dir " + data, 2},
        {"--frames 5 --data-dir " + data, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(_dir / "data");
        Result r = Play(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(LevelLines(r.out).size(), c.levels) << r.out;
        // No demonstration, no advice: the user asked for this run.
        EXPECT_EQ(r.err.find("to play yourself"), std::string::npos) << r.err;
    }
    Result bad = Play("--levels 0");
    EXPECT_EQ(bad.status, 2) << bad.err;
}

// --help answers at once: the script's own usage, then the tool's, with no
// install and no build.
TEST_F(EntryScripts, HelpShowsTheScriptsUsageWithoutBuilding) {
    // Stand-ins for the tools the scripts install and build with, first on
    // the PATH: each notes its call, so a build or an install shows up.
    fs::path bin = _dir / "bin";
    fs::create_directories(bin);
    fs::path calls = _dir / "calls.txt";
    auto stub = [&](const fs::path& path, const std::string& tool) {
        std::ofstream(path) << "#!/bin/sh\necho \"" << tool << " $*\" >> " << ShellQuote(calls.string()) << "\necho \"("
                            << tool << "'s own text)\"\n";
        fs::permissions(path, fs::perms::owner_all);
    };
    for (const char* tool : {"cmake", "ctest", "ninja", "apt-get", "dpkg-query", "sudo", "node", "npm"})
        stub(bin / tool, tool);
    stub(_dir / "toothpaste", "toothpaste");
    struct Case {
        std::string command;
        std::string usage;
        std::string calls;  // what the stubs saw, when the script runs one: its --help
    };
    std::string root = std::string(TP_SOURCE_DIR) + "/";
    const Case cases[] = {
        {ShellQuote(root + "test.sh") + " --help", "Usage: ./test.sh", "ctest --help\n"},
        {ShellQuote(root + "play.sh") + " --help", "Usage: ./play.sh", ""},
        {"TP_RUNNER=" + ShellQuote((_dir / "toothpaste").string()) + " " + ShellQuote(root + "play.sh") + " -h",
         "Usage: ./play.sh", "toothpaste --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(calls);
        // play.sh without TP_RUNNER looks for a runner in the checkout's build
        // folder; a checkout without one names the command instead.
        Result r = TestSupport::RunCommand(
            "env -u TP_RUNNER PATH=" + ShellQuote(bin.string()) + ":/usr/bin:/bin " + c.command, _dir / "stderr.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out.substr(0, 200);
        EXPECT_NE(r.out.find("CMAKE_BUILD_PARALLEL_LEVEL"), std::string::npos) << r.out;
        std::ifstream in(calls);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("cmake"), std::string::npos) << text.str();
        EXPECT_EQ(text.str().find("apt-get"), std::string::npos) << text.str();
        if (!c.calls.empty()) {
            EXPECT_EQ(text.str(), c.calls);
        }
    }
}

}  // namespace
