// The runner's sound commands on bad input: a sound whose layers fan out to
// hours of work is one error line for --check-content and --render-sounds,
// and --render-sounds writes only files of its own, never through a symlink
// or into a FIFO that is there already.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;

class RenderSounds : public TestSupport::TempDirTest {
protected:
    // A copy of the game's content with sounds/fan.json: ten files, each
    // listing the next ten times (10^8 leaves), a value out of range in the
    // last.
    std::string FanOut() {
        fs::path dir = _dir / "content";
        fs::copy(TP_CONTENT_DIR, dir, fs::copy_options::recursive);
        auto layers = [](const std::string& next) {
            std::string list;
            for (int i = 0; i < 10; ++i) list += std::string(i ? ", " : "") + "\"sounds/parts/" + next + ".json\"";
            return "\"layers\": [" + list + "]";
        };
        std::ofstream(dir / "sounds/fan.json") << "{\"type\": \"Sound\", \"frequency\": 0, " << layers("fan_1") << "}";
        for (int i = 1; i < 9; ++i)
            std::ofstream(dir / ("sounds/parts/fan_" + std::to_string(i) + ".json"))
                << "{\"type\": \"Sound\", \"frequency\": 0, " << layers("fan_" + std::to_string(i + 1)) << "}";
        std::ofstream(dir / "sounds/parts/fan_9.json") << R"({"type": "Sound", "volume": 2})";
        return dir.string();
    }
    static long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }
};

TEST_F(RenderSounds, AFanOutOfLayersIsOneErrorAndNoWait) {
    std::string content = FanOut();
    const std::string message = "[error] " + content + "/sounds/fan.json: its layers expand to more than 256 sounds";
    TestSupport::ProgramResult check =
        TestSupport::RunRunner({"--check-content", "--content", content}, _dir / "check.txt");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(Lines(check.err), 1) << check.err;
    EXPECT_EQ(check.err.rfind(message, 0), 0u) << check.err;

    fs::path out = _dir / "wav";
    TestSupport::ProgramResult render =
        TestSupport::RunRunner({"--content", content, "--render-sounds", out.string()}, _dir / "render.txt");
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(Lines(render.err), 1) << render.err;
    EXPECT_EQ(render.err.rfind(message, 0), 0u) << render.err;
    // The other sounds are made as ever; this one is silence.
    EXPECT_GT(fs::file_size(out / "clean.wav"), 1000u);
    EXPECT_EQ(fs::file_size(out / "fan.wav"), 44u);
}

TEST_F(RenderSounds, WritesNoFifoAndThroughNoSymlink) {
    fs::path out = _dir / "wav";
    fs::create_directories(out);
    fs::path other = _dir / "other.txt";
    std::ofstream(other) << "keep me\n";
    fs::create_symlink(other, out / "clean.wav");
    ASSERT_EQ(::mkfifo((out / "hole.wav").c_str(), 0644), 0);
    // Waits for no reader of the FIFO: a hang ends the test run, a pass is quick.
    TestSupport::ProgramResult r =
        TestSupport::RunRunner({"--content", TP_CONTENT_DIR, "--render-sounds", out.string()}, _dir / "err.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + (out / "clean.wav").string() + ": a symlink (not followed)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("cannot write " + (out / "hole.wav").string() + ": not a regular file"), std::string::npos)
        << r.err;
    EXPECT_EQ(TestSupport::ReadAll(other), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(out / "clean.wav"));
    EXPECT_TRUE(fs::is_fifo(out / "hole.wav"));
    // The rest are written.
    EXPECT_GT(fs::file_size(out / "saw.wav"), 1000u);
}

}  // namespace
