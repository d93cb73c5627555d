// The finish reads as one: the win panel and the win jingle come within a
// second of the tube crossing the line, not after seconds of empty road.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/scene.h"
#include "tests/support/ContentSession.h"

namespace {

namespace fs = std::filesystem;

TEST(Finish, TheWinPanelAndItsJingleComeWithinASecondOfTheLine) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    fs::path data = fs::temp_directory_path() / ("tp-finish-timing-" + std::to_string(::getpid()));
    fs::create_directories(data);
    {
        TestSupport::ContentSession run(
            data, 1, TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt"), 1);
        auto shown = [] {
            Platform::GameObject* view = Platform::Scenes::Find("Canvas/WinPanel/View");
            return view && view->ActiveInHierarchy();
        };
        ASSERT_TRUE(run.StepUntil(shown, 60 * 60)) << "the level is won";
        long line = -1, jingle = -1;
        // No frame runs after the wait, so this is the frame it ended on, and the trace stops
        // there too: a jingle later than the panel stays at -1 and fails below.
        const long panel = run.GetWorld().FrameCount();
        for (const auto& e : run.trace) {
            long frame = e.value("frame", 0L);
            // Only the first match counts, and the defaults let events without these keys pass by.
            if (line < 0 && e.value("event", "") == "phase" && e.value("phase", "") == "FinishWin") line = frame;
            if (jingle < 0 && e.value("event", "") == "sound" && e.value("name", "") == "win") jingle = frame;
        }
        ASSERT_GE(line, 0);
        ASSERT_GE(jingle, 0);
        // One second at 60 frames, plus one: with the line at frame 780, a panel at 841 passes and
        // 842 fails.
        EXPECT_LE(panel - line, 61) << "frames from the line to the win panel";
        EXPECT_LE(jingle - line, 61) << "frames from the line to the jingle";
        EXPECT_LE(std::abs(panel - jingle), 1) << "the jingle plays as the panel shows";
    }
    fs::remove_all(data);
}

}  // namespace
