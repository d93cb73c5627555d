// The publishing configuration as the game ships it, and a resource of the
// wrong kind under its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content_loader.h"
#include "engine/log.h"
#include "engine/registration.h"
#include "engine/world.h"
#include "services/BrimloPublishingConfig.h"
#include "services/registration.h"

namespace {

using Template::Scripts::Configs::BrimloPublishingConfig;

// Get() takes no world or loader, so the kinds must be registered and the content attached to the
// world before it is called.
TEST(BrimloPublishingConfig, ShippedAssetLoadsByNameWithTheOverlayOff) {
    Template::RegisterServicesKinds();
    Engine::World world;
    // Opened before the content, so errors raised while the content is opened count as well.
    Engine::LogCapture log;
    Engine::JsonContent content(TP_CONTENT_DIR, world);
    world.SetContent(&content);
    auto config = BrimloPublishingConfig::Get();
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->ShowFPS);
    EXPECT_FALSE(config->FacebookId.empty());
    EXPECT_FALSE(config->AdjustIdAndroid.empty());
    EXPECT_FALSE(config->AdjustIdiOS.empty());
    EXPECT_EQ(config->GetAdjustId(), config->AdjustIdAndroid);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
    // A default-built configuration has ShowFPS on, so the false read above must come from the
    // asset and not from an untouched default.
    EXPECT_TRUE(BrimloPublishingConfig{}.ShowFPS) << "a new asset shows the overlay";
}

TEST(BrimloPublishingConfig, AResourceOfAnotherKindIsAnErrorAndAnEmptyReference) {
    Engine::RegisterEngineKinds();
    Template::RegisterServicesKinds();
    auto dir = std::filesystem::temp_directory_path() / "services-config-wrong-kind";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "resources");
    // Each temporary stream closes at the end of its statement, so both files are complete when
    // JsonContent opens the folder.
    std::ofstream(dir / "build.json") << R"({"scenes": []})";
    std::ofstream(dir / "resources" / "BrimloPublishingConfig.json") << R"({"type": "Material"})";
    {
        // The inner block ends the life of the world and its content before their folder is
        // deleted.
        Engine::World world;
        Engine::LogCapture log;
        Engine::JsonContent content(dir.string(), world);
        world.SetContent(&content);
        // Drops whatever opening the content has logged, so the one error expected below belongs
        // to Get().
        log.Clear();
        auto config = BrimloPublishingConfig::Get();
        EXPECT_FALSE(config);
        EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("Material"));
        // An empty reference can be tested like a pointer, but reading a field through it throws
        // instead of touching null.
        EXPECT_THROW((void)config->ShowFPS, Platform::MissingReferenceError);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
