// The frame-rate overlay: its strip and text at a steady 60 frames per
// second, its silence when the publishing configuration turns it off, and a
// per-frame path that does not allocate.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/gui.h"
#include "engine/state.h"
#include "engine/world.h"
#include "services/BrimloPublishingConfig.h"
#include "services/FPSDisplay.h"
#include "services/StringUtils.h"
#include "services/registration.h"
#include "tests/support/CountingNew.h"
#include "tests/support/TestScene.h"

// The one definition of the counting operators in services_tests.
TP_DEFINE_COUNTING_NEW

namespace {

using Template::Scripts::Configs::BrimloPublishingConfig;
using Template::Scripts::Utils::FPSDisplay;

// Code-built scenes plus the publishing configuration, or none.
struct ConfigContent : TestSupport::CodeContent {
    // A null asset stands for a build with no publishing configuration, because LoadAsset passes
    // it on as it is.
    Platform::Asset* config = nullptr;
    Platform::Asset* LoadAsset(std::string_view name) override {
        return name == "BrimloPublishingConfig" ? config : nullptr;
    }
};

// The world, its content and the configuration asset live as long as one test. The overlay is
// built by the scene, so display is a borrowed pointer that each load replaces.
class FPSDisplayTest : public ::testing::Test {
protected:
    // The component kinds are registered before a scene attaches one, and the engine state is
    // reset so that nothing carries over from an earlier test. The scene builder is only stored
    // here; display stays null until a load runs it.
    void SetUp() override {
        Template::RegisterServicesKinds();
        Engine::State::Current().Reset();
        world.SetContent(&content);
        world.SetScreenSize(1080, 1920);
        content.Add("Scene", [this](Engine::World&) {
            display = &TestSupport::Attach<FPSDisplay>(TestSupport::Object("Overlay"));
        });
    }
    // The asset is put in place before the load is requested, so the overlay finds it whenever it
    // looks. Calling Run again loads the scene anew and gives a new overlay.
    void Run(int frames, Platform::Asset* asset) {
        content.config = asset;
        world.RequestLoad(0);
        for (int i = 0; i < frames; ++i) world.RunFrame(1.0f / 60.0f);
    }

    Engine::World world;
    ConfigContent content;
    FPSDisplay* display = nullptr;
    BrimloPublishingConfig config;
};

TEST_F(FPSDisplayTest, ShowsATopStripWithTheSmoothedFiguresAt60Fps) {
    config.ShowFPS = true;
    // Two seconds of equal frames let the smoothed figure settle: 1000 / 60 is 16.7 ms.
    Run(120, &config);
    auto labels = Engine::Gui::Labels();
    ASSERT_EQ(labels.size(), 1u);
    const auto& label = labels[0];
    EXPECT_EQ(label.text, "16.7 ms (60 fps)");
    EXPECT_EQ(label.style.fontSize, 38);
    EXPECT_EQ(label.style.alignment, Platform::Gui::Alignment::UpperLeft);
    EXPECT_EQ(label.style.textColor, (Platform::Color{0, 0, 0.5f, 1}));
    // The screen's y runs upwards here, so the top strip goes from 1920 - 38 = 1882 to 1920, as
    // high as its font size.
    EXPECT_EQ(label.rect.min, Platform::Vector2(0, 1920 - 38));
    EXPECT_EQ(label.rect.max, Platform::Vector2(1080, 1920));

    // Frozen gameplay time does not stop the measuring.
    world.SetTimeScale(0);
    // Another two seconds, now at 1000 / 30 = 33.3 ms. With the time scale at zero, the text can
    // follow only if the overlay reads unscaled time.
    for (int i = 0; i < 60; ++i) world.RunFrame(1.0f / 30.0f);
    ASSERT_EQ(Engine::Gui::Labels().size(), 1u);
    EXPECT_EQ(Engine::Gui::Labels()[0].text, "33.3 ms (30 fps)");
}

TEST_F(FPSDisplayTest, StaysSilentWhenTheConfigurationTurnsItOffOrIsMissing) {
    struct Case {
        const char* what;
        bool hasConfig;
    };
    for (Case c : {Case{"ShowFPS false", true}, Case{"no configuration", false}}) {
        config.ShowFPS = false;
        Run(30, c.hasConfig ? &config : nullptr);
        EXPECT_TRUE(Engine::Gui::Labels().empty()) << c.what;
        EXPECT_FALSE(display->Enabled()) << c.what;
        // A figure still at zero tells an overlay that never updated from one that measured but
        // drew nothing.
        EXPECT_EQ(display->deltaTime, 0.0f) << c.what << ": no update ran";
    }
}

TEST_F(FPSDisplayTest, LabelsLastOneFrame) {
    config.ShowFPS = true;
    Run(5, &config);
    EXPECT_EQ(Engine::Gui::Labels().size(), 1u);
    // The label of the last frame is still listed at this point; the next frame must clear it,
    // although nothing draws a new one.
    display->SetEnabled(false);
    world.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(Engine::Gui::Labels().empty());
}

TEST_F(FPSDisplayTest, FramesWithTheOverlayDoNotAllocateOnceWarm) {
    config.ShowFPS = true;
    // The scene load and the first growth of any buffers happen in these ten frames, before the
    // count starts.
    Run(10, &config);
    TestSupport::CountAllocations count;
    for (int i = 0; i < 120; ++i) world.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(count.Count(), 0);
}

TEST(StringUtilsAllocation, BufferFormsDoNotAllocate) {
    using Template::Scripts::Utils::StringUtils;
    char buffer[StringUtils::BufferSize];
    // Adding up the lengths puts every returned text to use, and the sum shows at the end that the
    // calls did write something.
    std::size_t total = 0;
    TestSupport::CountAllocations count;
    for (int v : {0, 999, 12345, 123456789, std::numeric_limits<int>::max()})
        total += StringUtils::ToKMB(v, buffer).size();
    for (float v : {12.7f, 999999.5f, 2e11f, 3e38f}) total += StringUtils::ToKMB(v, buffer).size();
    for (float s : {0.0f, 3725.0f, 90000.0f}) {
        total += StringUtils::ToDateFromSecondsOneLine(s, buffer).size();
        total += StringUtils::ToDateHourMinutes_Format1(s, buffer).size();
        total += StringUtils::ToDateFromSecondsOneLineWithSeconds(s, buffer).size();
        total += StringUtils::ToDateFromSecondsTwoLines(s, buffer).size();
        total += StringUtils::ToDateMinutes_Format1(s, buffer).size();
    }
    EXPECT_EQ(count.Count(), 0);
    EXPECT_GT(total, 0u);
}

}  // namespace
