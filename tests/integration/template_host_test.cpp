// The template host (backends/template), as a port starts from it: the game
// boots through it on the real content, a tap its platform reports starts
// level 1, and the level plays out to its end, each frame presented, the
// saved game and the event log in the host's folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/registration.h"
#include "backends/template/template_host.h"
#include "engine/log.h"
#include "gameplay/LevelController.h"
#include "platform/scene.h"
#include "tests/support/ContentSession.h"
#include "tests/support/GameStart.h"
#include "tests/support/Program.h"

namespace {

using Project::Scripts::Level::LevelController;
using Project::Scripts::Level::LevelSystem;

// The template with one platform function filled in, as a port fills them:
// its events are a tap at frame 40 and the release two frames later, and it
// asks to close once the level has ended.
class TappingHost final : public TemplateBackend::TemplateHost {
public:
    using TemplateHost::TemplateHost;
    void PollEvents(Engine::Session& session) override {
        long frame = FramesPresented();
        if (frame == 40) session.PointerDown(270, 800);
        if (frame == 42) session.PointerUp(270, 800);
        auto* level = Platform::Scenes::FindFirstActive<LevelController>();
        if (level && level->levelSwitching == LevelSystem::Game) played = true;
        if (level && level->levelSwitching == LevelSystem::FinishLose) ended = true;
    }
    bool Closing() override { return ended; }
    bool played = false, ended = false;
};

class TemplateHostRun : public TestSupport::TempDirTest {};

TEST_F(TemplateHostRun, PlaysALevelFromBootToItsEnd) {
    TappingHost host((_dir / "data").string());
    Engine::StartOptions options = TestSupport::GameStart(5);
    ASSERT_EQ(TemplateBackend::Run(host, options, 60 * 60), 0);
    EXPECT_TRUE(host.played) << "the tap started the level";
    EXPECT_TRUE(host.ended) << "unsteered, the tube ran out of paste";
    EXPECT_GT(host.FramesPresented(), 100);
    std::string events = TestSupport::ReadAll(_dir / "data" / "events.jsonl");
    EXPECT_NE(events.find("\"level_start\""), std::string::npos) << events;
}

TEST_F(TemplateHostRun, AFolderThatCannotBeMadeStopsTheStart) {
    std::string file = (_dir / "file").string();
    { std::ofstream(file) << "x"; }
    TappingHost host(file + "/data");
    Engine::StartOptions options = TestSupport::GameStart(0);
    Engine::LogCapture log;
    EXPECT_EQ(TemplateBackend::Run(host, options), 1);
    EXPECT_TRUE(log.Contains("cannot create the data folder")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_EQ(host.FramesPresented(), 0);
}

}  // namespace
