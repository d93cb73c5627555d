// The settings panel opened during a level holds the game behind it, as
// leaving the page does: the tube stays where it was and keeps its paste for
// as long as the panel is open, and goes on from there once it closes and a
// count of a second has run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flow/SettingsHandler.h"
#include "gameplay/LevelController.h"
#include "platform/mesh_deformation.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "tests/support/ContentSession.h"

namespace {

namespace fs = std::filesystem;
using Project::Scripts::Level::LevelController;
using Project::Scripts::Level::LevelSystem;
using Template::Scripts::Utils::SettingsTemplate::SettingsHandler;

TEST(SettingsPanel, HoldsTheLevelWhileOpenAndResumesWhereItWas) {
    fs::path data = fs::temp_directory_path() / ("tp-settings-hold-" + std::to_string(::getpid()));
    fs::create_directories(data);
    {
        // A tap starts the level; a drag held all along would steer if time ran.
        TestSupport::ContentSession run(data, 3, "0.5 down 270 800\n0.6 up\n1.0 down 270 800\n1.5 move 400 800\n", 1);
        auto level = [] {
            Platform::GameObject* system = Platform::Scenes::Find("System");
            return system ? system->GetComponent<LevelController>() : static_cast<LevelController*>(nullptr);
        };
        ASSERT_TRUE(run.StepUntil([&] { return level() && level()->levelSwitching == LevelSystem::Game; }, 120));
        run.Frames(50);
        Platform::GameObject* tube = Platform::Scenes::Find("Tube");
        auto* body = tube->GetComponent<Platform::BulgeModifier>();
        auto* settings = Platform::Scenes::Find("Canvas")->GetComponent<SettingsHandler>();
        ASSERT_TRUE(body && settings);

        settings->OpenView();  // the settings button's press
        const Platform::Vector3 at = tube->GetTransform().Position();
        const float paste = body->amount.z;
        const double time = Platform::Time::TimeSinceStart();
        run.Frames(300);
        EXPECT_TRUE(Platform::Scenes::Find("Canvas/SettingsPanel")->ActiveSelf());
        EXPECT_EQ(tube->GetTransform().Position(), at) << "nothing moved: neither forward nor steered";
        EXPECT_EQ(body->amount.z, paste) << "no paste drained";
        EXPECT_EQ(Platform::Time::TimeSinceStart(), time) << "no game time passed";
        EXPECT_EQ(Platform::Time::TimeScale(), 1.0f) << "the level's time scale is kept for the resume";

        settings->OpenView();  // pressed again: closed
        // A count of "3", "2", "1" first, the level still held under it.
        Platform::GameObject* count = Platform::Scenes::Find("Canvas/CountIn");
        ASSERT_TRUE(count);
        auto beat = [] {
            return Platform::Scenes::Find("Canvas/CountIn/Text")->GetComponent<Platform::Text>()->GetText();
        };
        std::string beats;
        for (int i = 1; i <= SettingsHandler::kCountInFrames; ++i) {
            run.Frames(1);
            if (i < SettingsHandler::kCountInFrames) {
                EXPECT_TRUE(count->ActiveInHierarchy()) << "frame " << i;
            }
            if (i % 20 == 1) beats += beat();
        }
        EXPECT_EQ(beats, "321");
        EXPECT_FALSE(count->ActiveInHierarchy()) << "gone at the count's end";
        EXPECT_EQ(tube->GetTransform().Position(), at) << "held through the count";
        EXPECT_EQ(Platform::Time::TimeSinceStart(), time);
        run.Frames(30);
        EXPECT_GT(tube->GetTransform().Position().z, at.z + 1.0f) << "the tube runs on from where it was";
        EXPECT_LT(body->amount.z, paste) << "and drains again";
        EXPECT_EQ(run.ContentErrors(), 0);
    }
    fs::remove_all(data);
}

}  // namespace
