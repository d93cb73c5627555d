// Every level's jaw stands out from its sky: the gum's colour and the sky's
// at least 3:1 apart in relative luminance, so the jaw's edge never fades
// into the sky.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "gameplay/ColorSystem.h"
#include "gameplay/LevelController.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "tests/support/ContentSession.h"

namespace {

namespace fs = std::filesystem;

// Undoes the sRGB curve on each channel, then weighs the results by the eye's sensitivity; the
// weights add up to 1, so black gives 0 and white 1. Alpha plays no part.
double Luminance(Platform::Color c) {
    auto linear = [](float v) {
        double x = std::clamp(static_cast<double>(v), 0.0, 1.0);
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

TEST(LevelColours, EveryGumIsAtLeastThreeToOneAgainstItsSky) {
    // The process id keeps test processes running at the same time out of each other's directory.
    fs::path data = fs::temp_directory_path() / ("tp-level-colours-" + std::to_string(::getpid()));
    fs::create_directories(data);
    auto build = nlohmann::json::parse(TestSupport::ReadAll(fs::path(TP_CONTENT_DIR) / "build.json"));
    for (int scene = 1; scene < static_cast<int>(build["scenes"].size()); ++scene) {
        TestSupport::ContentSession run(data, 1, "", scene);
        run.Frames(2);
        SCOPED_TRACE(build["scenes"][scene]["name"].get<std::string>());
        auto* level = Platform::Scenes::Find("System")->GetComponent<Project::Scripts::Level::LevelController>();
        auto* camera = Platform::Scenes::FindFirstActive<Platform::Camera>();
        ASSERT_TRUE(level && level->allObjectsColor && camera);
        double gum = Luminance(level->allObjectsColor->gumColor), sky = Luminance(camera->backgroundColor);
        // The lighter goes on top, so a gum darker or lighter than its sky is judged alike. Equal
        // colours give 1, black and white 1.05 / 0.05 = 21; the 0.05 also keeps a black from
        // dividing by zero.
        double ratio = (std::max(gum, sky) + 0.05) / (std::min(gum, sky) + 0.05);
        // Does not end the test, so the levels after a failing one are still measured.
        EXPECT_GE(ratio, 3.0) << "gum against sky";
    }
    fs::remove_all(data);
}

}  // namespace
