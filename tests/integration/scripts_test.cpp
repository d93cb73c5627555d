// The repository's two entry scripts as a newcomer meets them: ./play.sh on
// a machine without a display shows the bot playing and says how to play for
// real, arguments passed to it are not overridden, and ./test.sh --help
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

TEST_F(EntryScripts, TestHelpShowsTheScriptsUsageWithoutBuilding) {
    // Stand-ins for the tools the script installs and builds with, first on
    // the PATH: each notes its call, so a build or an install shows up.
    fs::path bin = _dir / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"cmake", "ctest", "apt-get", "dpkg-query", "sudo", "node", "npm"}) {
        fs::path stub = bin / tool;
        std::ofstream(stub) << "#!/bin/sh\necho \"" << tool << " $*\" >> " << ShellQuote((_dir / "calls.txt").string())
                            << "\necho \"(" << tool << "'s own text)\"\n";
        fs::permissions(stub, fs::perms::owner_all);
    }
    Result r = TestSupport::RunCommand("env PATH=" + ShellQuote(bin.string()) + ":/usr/bin:/bin " +
                                           ShellQuote(std::string(TP_SOURCE_DIR) + "/test.sh") + " --help",
                                       _dir / "stderr.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: ./test.sh", 0), 0u) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("(ctest's own text)"), std::string::npos) << r.out;
    std::ifstream calls(_dir / "calls.txt");
    std::stringstream text;
    text << calls.rdbuf();
    EXPECT_EQ(text.str(), "ctest --help\n");
}

}  // namespace
