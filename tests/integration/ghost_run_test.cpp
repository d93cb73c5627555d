// The ghost of a level's best win: in a level won before, a faint tube
// follows the best win's track step for step of play; not when the player
// has it switched off, when the win was played with other content, or when
// its file is damaged (which is said). Shown or not, the player's run is the
// same: the same checks of its state after every second of play.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ghost_track.h"
#include "engine/replay.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;

class GhostOfBestRun : public TestSupport::TempDirTest {
protected:
    enum class Kept { None, Win, OtherContent, Damaged };
    struct Seen {
        bool followed = true;  // at every step shown, where the track was
        bool shown = false;    // at any step
        std::vector<Engine::Replay::Check> checks;
        std::vector<std::string> logged;
    };

    // A best win's track: from the tube's start, off to the side by a lane
    // and a half and ahead of it by half a unit more each step.
    static Engine::Replay::Track BestWin(std::uint64_t contentHash) {
        Engine::Replay::Track t{contentHash, {}};
        for (int i = 0; i < 400; ++i) t.points.push_back({2.5f, 0.0f, -10.0f + i * 0.5f});
        return t;
    }

    // Level 1 tapped into play and played for three seconds, the player's
    // finger left alone.
    Seen Play(Kept kept, bool ghostSetting = true) {
        fs::path data = _dir / std::to_string(++_runs);
        fs::create_directories(data / "replays");
        std::uint64_t hash = Engine::Replay::ContentHash(TP_CONTENT_DIR);
        std::string bytes = Engine::Replay::EncodeTrack(BestWin(kept == Kept::OtherContent ? hash + 1 : hash));
        if (kept == Kept::Damaged) bytes[bytes.size() / 2] ^= 0x40;
        if (kept != Kept::None)
            std::ofstream(data / "replays" / Engine::Replay::TrackName(1), std::ios::binary) << bytes;
        TestSupport::ContentSession run(data, 7, "0.5 down 270 800\n0.6 up\n", 1);
        run.Host().replays = (data / "replays").string();
        if (!ghostSetting) Platform::Preferences::SetInt("Ghost", 1);
        Engine::Replay::Track best = BestWin(hash);
        Seen seen;
        std::size_t played = 0;
        for (int step = 0; step < 4 * 60; ++step) {
            run.Frames(1);
            if (Platform::Time::DeltaTime() > 0) ++played;
            Platform::GameObject* ghost = Platform::Scenes::Find("Tube/Ghost");
            if (!ghost || !ghost->ActiveInHierarchy()) continue;
            seen.shown = true;
            Platform::Vector3 at = ghost->GetTransform().Position();
            Platform::Vector3 want = best.points[played > 0 ? played - 1 : 0];
            // Placed in the world through the tube's own transform: within a
            // float's rounding of the point.
            auto near = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
            bool there = near(at.x, want.x) && near(at.y, want.y) && near(at.z, want.z);
            EXPECT_TRUE(there) << "step " << step << ", " << played << " of play: at " << at.x << " " << at.y << " "
                               << at.z << ", the track at " << want.x << " " << want.y << " " << want.z;
            seen.followed = seen.followed && there;
        }
        EXPECT_GT(played, 120u) << "the level is in play";
        seen.checks = run.GetSession().Recording().checks;
        seen.logged = run.logged;
        return seen;
    }

private:
    int _runs = 0;
};

TEST_F(GhostOfBestRun, FollowsTheBestWinStepForStepOfPlay) {
    Seen seen = Play(Kept::Win);
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.followed);
    EXPECT_TRUE(seen.logged.empty()) << seen.logged.front();
}

TEST_F(GhostOfBestRun, IsLeftOutWhenThereIsNoneToFollowOrThePlayerSwitchedItOff) {
    struct Case {
        const char* what;
        Kept kept;
        bool setting;
        const char* warning;  // what a warning says, if one is due
    };
    for (const Case& c : {Case{"no win yet", Kept::None, true, nullptr},
                          Case{"a win with other content", Kept::OtherContent, true, nullptr},
                          Case{"a damaged track", Kept::Damaged, true, "best-1.track: damaged"},
                          Case{"switched off", Kept::Win, false, nullptr}}) {
        Seen seen = Play(c.kept, c.setting);
        EXPECT_FALSE(seen.shown) << c.what;
        if (c.warning) {
            ASSERT_EQ(seen.logged.size(), 1u) << c.what;
            EXPECT_NE(seen.logged[0].find(c.warning), std::string::npos) << seen.logged[0];
        } else {
            EXPECT_TRUE(seen.logged.empty()) << c.what << ": " << seen.logged.front();
        }
    }
}

TEST_F(GhostOfBestRun, ThePlayersRunIsTheSameWithOrWithoutIt) {
    Seen with = Play(Kept::Win), without = Play(Kept::None);
    ASSERT_TRUE(with.shown);
    ASSERT_GE(with.checks.size(), 3u);
    EXPECT_EQ(with.checks, without.checks);
}

}  // namespace
