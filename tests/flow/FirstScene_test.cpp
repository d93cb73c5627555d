// The boot routine: SDK start-up on the second frame, the frame rate and the
// stored level on the third, and the clamping of the stored level.
#include "engine/log.h"
#include "flow/FirstScene.h"
#include "flow/LevelText.h"
#include "platform/attribution_sdk.h"
#include "platform/time.h"
#include "tests/flow/FlowScene.h"

namespace FlowTest {
namespace {

using Template::Scripts::FirstScene;

// Steps the boot routine frame by frame and compares what the engine recorded with what each frame
// should have done. Load(0) runs frame 1, the SDKs start in frame 2, the level is requested in
// frame 3 and becomes active in frame 4. Scene 0 carries FirstScene on its system object, and the
// later scenes carry a caption that shows the level number.
class FirstSceneTest : public FlowSceneTest {
protected:
    // A boot scene and `count` - 1 levels, each level with its caption.
    void Build(int count, bool withAnalytics = true) {
        for (int i = 0; i < count; ++i)
            content.Add(i == 0 ? "Boot" : "Level", [i, withAnalytics](Engine::World&) {
                // Without the AnalyticsHandler nothing initialises the social SDK before
                // FirstScene runs, which gives the case of an SDK that is not up.
                auto& system = System(withAnalytics);
                if (i == 0) {
                    Attach<FirstScene>(system);
                } else {
                    auto& caption = Object("Caption");
                    Attach<Platform::Text>(caption);
                    Attach<Template::Scripts::UI::Helpers::LevelText>(caption);
                }
            });
    }
    static const Engine::AttributionRecord& Attribution() { return Engine::AttributionRecord::Get(); }
    static const Engine::SocialSdkRecord& Social() { return Engine::SocialSdkRecord::Get(); }
};

TEST_F(FirstSceneTest, StartsTheSdksOnTheSecondFrameAndLoadsTheLevelOnTheThird) {
    Build(10);
    // Shadows and frame rate start at values the boot routine must change, so the checks below can
    // tell in which frame each change happens.
    world.SetShadows(Platform::ShadowQuality::Disable);
    world.SetTargetFrameRate(30);

    Load(0);  // frame 1: the boot scene wakes; the analytics facade initialises the SDK
    EXPECT_EQ(Social().activateCalls, 0);
    EXPECT_EQ(Attribution().startCalls, 0);
    EXPECT_EQ(world.Shadows(), Platform::ShadowQuality::Disable);

    Frames(1);  // frame 2
    EXPECT_EQ(Social().activateCalls, 1) << "an SDK that is up is told the app was activated";
    // This one call came from the analytics facade in frame 1; the boot routine does not
    // initialise the SDK a second time.
    EXPECT_EQ(Social().initCalls, 1);
    ASSERT_EQ(Attribution().startCalls, 1);
    const Platform::Attribution::Config& config = Attribution().config;
    EXPECT_EQ(config.appToken, "adjust-android-token");
    EXPECT_EQ(config.environment, Platform::Attribution::Environment::Production);
    EXPECT_TRUE(config.allowSuppressLogLevel);
    EXPECT_EQ(config.logLevel, Platform::Attribution::LogLevel::Info);
    EXPECT_TRUE(config.sendInBackground);
    Platform::GameObject* sdkObject = Platform::Scenes::Find(Platform::Attribution::SdkObjectName);
    ASSERT_NE(sdkObject, nullptr);
    EXPECT_NE(sdkObject->GetComponent<Platform::Attribution::SdkComponent>(), nullptr);
    EXPECT_EQ(world.Shadows(), Platform::ShadowQuality::All);
    EXPECT_EQ(world.TargetFrameRate(), 30);
    EXPECT_FALSE(world.LoadPending());

    Frames(1);  // frame 3
    EXPECT_EQ(world.TargetFrameRate(), FirstScene::TargetFrameRate);
    // The load is requested in this frame but applied by the next, so scene 0 is still the active
    // one.
    EXPECT_TRUE(world.LoadPending());
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 0);

    Frames(1);
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 1);
    // Entering the level starts nothing again: both counts stay where frame 2 left them.
    EXPECT_EQ(Attribution().startCalls, 1);
    EXPECT_EQ(Social().activateCalls, 1);
}

TEST_F(FirstSceneTest, InitialisesAnSdkThatIsNotUpWithoutReportingActivation) {
    Build(2, false);
    Load(0);
    EXPECT_EQ(Social().initCalls, 0);
    Frames(1);
    EXPECT_EQ(Social().initCalls, 1);
    EXPECT_EQ(Social().activateCalls, 0);
    // Attribution starts whether or not the social SDK was up.
    EXPECT_EQ(Attribution().startCalls, 1);
}

TEST_F(FirstSceneTest, FreshInstallPlaysLevelOneAsLevelNumberOne) {
    Build(10);
    Load(0);
    // Load() has already run frame 1, so three more reach frame 4, in which the level is active.
    Frames(3);
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), 1);
    EXPECT_EQ(Platform::Scenes::Find("Caption")->GetComponent<Platform::Text>()->GetText(), "LEVEL 1");
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"level_start", 1}})) << "the boot scene reports no start itself";
    EXPECT_FALSE(Stored("TotalFinishedScenes").has_value()) << "booting changes no level number";
}

TEST_F(FirstSceneTest, BootsIntoTheStoredLevelClampedToTheLevels) {
    struct Case {
        std::optional<int> stored;
        int expectLoaded;
        std::optional<int> expectStored;
    };
    // Ten scenes make levels 1 to 9. A stored 10 or 57 becomes 9, 0 or -4 becomes 1, and the
    // corrected number is written back. With nothing stored, level 1 loads and the key stays
    // absent.
    const Case cases[] = {
        {{}, 1, {}}, {5, 5, 5}, {9, 9, 9}, {10, 9, 9}, {57, 9, 9}, {0, 1, 1}, {-4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "nothing stored");
        FreshInstall();
        Build(10);
        Store("CurrentScene", c.stored);
        Load(0);
        Frames(3);
        EXPECT_EQ(Platform::Scenes::ActiveIndex(), c.expectLoaded);
        EXPECT_EQ(Stored("CurrentScene"), c.expectStored);
    }
}

TEST_F(FirstSceneTest, MissingPublishingConfigIsReportedByName) {
    // LoadAsset() hands out this pointer, so the configuration is looked up under its right name
    // and comes back null.
    content.publishing = nullptr;
    Build(2);
    Engine::LogCapture log;
    Load(0);
    Frames(3);
    EXPECT_TRUE(log.Contains("BrimloPublishingConfig")) << "the error names the resource";
    EXPECT_EQ(Attribution().startCalls, 0);
}

}  // namespace
}  // namespace FlowTest
