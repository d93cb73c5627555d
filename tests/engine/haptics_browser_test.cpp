// Haptic pulses are counted and traced; addresses are opened only when they
// are plain http(s) addresses, through the installed opener or, headless,
// recorded and logged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/state.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "platform/browser.h"
#include "platform/haptics.h"

namespace {

using Platform::HapticStrength;

class DeviceServices : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::SetTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        Engine::State::Current().Reset();
    }
    void TearDown() override {
        Engine::SetTraceSink({});
        Engine::SetUrlOpener({});
        Engine::SetHapticPlayer({});
    }
    Engine::World world;
    std::vector<std::string> lines;
};

TEST_F(DeviceServices, HapticPulsesAreCountedTracedAndPlayed) {
    std::vector<HapticStrength> played;
    Engine::SetHapticPlayer([&](HapticStrength s) { played.push_back(s); });
    Platform::Haptics::Impact(HapticStrength::Light);
    Platform::Haptics::Impact(HapticStrength::Heavy);
    Platform::Haptics::Impact(HapticStrength::Light);
    EXPECT_EQ(Engine::HapticLog::Count(HapticStrength::Light), 2);
    EXPECT_EQ(Engine::HapticLog::Count(HapticStrength::Medium), 0);
    EXPECT_EQ(Engine::HapticLog::Count(HapticStrength::Heavy), 1);
    EXPECT_EQ(Engine::HapticLog::Total(), 3);
    EXPECT_EQ(played,
              (std::vector<HapticStrength>{HapticStrength::Light, HapticStrength::Heavy, HapticStrength::Light}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"frame":0,"event":"haptic","strength":"light"})");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["strength"], "heavy");
    Engine::HapticLog::Reset();
    EXPECT_EQ(Engine::HapticLog::Total(), 0);
}

TEST(Browser, OnlyPlainWebAddressesWithAHostAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.com/privacy", true},
        {"HTTP://Example.com", true},
        {"https://example.com:8443/p?q=1#top", true},
        {"http://[::1]:8080/", true},
        {"", false},
        {"example.com/privacy", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"https://trusted.example@elsewhere.example/", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nInjected line", false},
        {"https://example.com/\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Engine::IsOpenableUrl(c.url), c.openable) << c.url;
    EXPECT_FALSE(Engine::IsOpenableUrl("https://example.com/" + std::string(3000, 'a')));
}

TEST_F(DeviceServices, HeadlessOpeningRecordsLogsAndTracesTheAddress) {
    Engine::LogCapture log;
    EXPECT_TRUE(Platform::Browser::OpenUrl("https://example.com/privacy"));
    EXPECT_EQ(Engine::OpenedUrls(), (std::vector<std::string>{"https://example.com/privacy"}));
    EXPECT_TRUE(log.Contains("Opening https://example.com/privacy in the system browser"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"frame":0,"event":"open_url","url":"https://example.com/privacy"})");
}

TEST_F(DeviceServices, AnInstalledOpenerGetsTheAddressAndDecides) {
    std::vector<std::string> handed;
    Engine::SetUrlOpener([&](std::string_view url) {
        handed.emplace_back(url);
        return false;
    });
    EXPECT_FALSE(Platform::Browser::OpenUrl("https://example.com/"));
    EXPECT_EQ(handed, (std::vector<std::string>{"https://example.com/"}));
    EXPECT_TRUE(Engine::OpenedUrls().empty());
}

TEST_F(DeviceServices, ARefusedAddressReachesNoOpenerAndIsLoggedSafely) {
    int handed = 0;
    Engine::SetUrlOpener([&](std::string_view) { return ++handed > 0; });
    Engine::LogCapture log;
    EXPECT_FALSE(Platform::Browser::OpenUrl("javascript:alert(1)\nFAKE LINE"));
    EXPECT_FALSE(Platform::Browser::OpenUrl("https://user:secret@example.com/"));
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 2);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    }
    EXPECT_TRUE(log.Contains("Refusing to open \"javascript:alert(1)?FAKE LINE\""));
}

}  // namespace
