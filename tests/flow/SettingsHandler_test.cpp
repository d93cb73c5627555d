// The settings panel, the stored haptics setting and its pulses, the stored
// sound setting and the mute, and the privacy-policy link.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/registration.h"
#include "engine/browser.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/registration.h"
#include "engine/state.h"
#include "flow/HapticHandler.h"
#include "flow/SettingsHandler.h"
#include "flow/UiHelper.h"
#include "platform/audio.h"
#include "platform/preferences.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "tests/support/Authored.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::Utils::UiHelper;
using Template::Scripts::Utils::SettingsTemplate::SettingsHandler;
using TestSupport::Attach;
using TestSupport::Authored;
using TestSupport::Object;

// Runs the real settings handler inside a small overlay scene and checks what it stores, shows,
// mutes, pulses and opens. A test puts integers into the preferences, then Load builds the
// overlay, wires its objects into the handler and leaves pointers to them in the fixture. Releases
// of the pointer travel through the world's input and a frame, while switches, the panel and the
// link are called on the handler directly. Preferences, the audio mute and the logs are reached
// through static calls and outlast a scene, so the table tests reset or preset what they check
// before each load.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        RegisterAllKinds();
        // Clears what the previous test left behind. Load writes a preference only when it is
        // given a value, so an old one would otherwise decide the state.
        Engine::State::Current().Reset();
    }

    // The overlay: a canvas with the settings button in the middle of the
    // screen, the panel with the two state objects, and the handler.
    void Load(std::optional<int> storedHaptic = std::nullopt, std::string url = "https://example.com/privacy",
              std::optional<int> storedSound = std::nullopt) {
        // Written before the scene loads, because the handler's first frame already acts on the
        // stored values. An empty optional leaves the key absent, which is a different case from a
        // stored 0.
        if (storedHaptic) Platform::Preferences::SetInt("Haptic", *storedHaptic);
        if (storedSound) Platform::Preferences::SetInt("Sound", *storedSound);
        // Every call adds a further scene, and its builder points the fixture's members at the new
        // objects. Pointers copied from before a second Load belong to the earlier scene.
        int index = w.Add("Overlay", [this, url](Engine::World&) {
            auto& overlay = Object("Overlay");
            Attach<Platform::Canvas>(overlay);
            auto& button = Object("SettingsButton", &overlay);
            Attach<Platform::RectTransform>(button);  // 100 x 100 units at the centre
            Attach<Platform::Image>(button);
            view = &Object("Panel", &overlay);
            // The state objects are children of the panel, which starts closed. The tests read
            // ActiveSelf, an object's own flag, so they can check these even while the panel is
            // inactive.
            hapticOn = &Object("HapticOn", view);
            hapticOff = &Object("HapticOff", view);
            soundOn = &Object("SoundOn", view);
            soundOff = &Object("SoundOff", view);
            settings = &Attach<SettingsHandler>(Object("Settings"));
            Authored<std::string>(*settings, "_url") = url;
            Authored<Platform::Ref<Platform::GameObject>>(*settings, "_view").Reset(view);
            Authored<Platform::Ref<Platform::GameObject>>(*settings, "_hapticOn").Reset(hapticOn);
            Authored<Platform::Ref<Platform::GameObject>>(*settings, "_hapticOff").Reset(hapticOff);
            Authored<Platform::Ref<Platform::GameObject>>(*settings, "_soundOn").Reset(soundOn);
            Authored<Platform::Ref<Platform::GameObject>>(*settings, "_soundOff").Reset(soundOff);
        });
        // The handler has already run its start when this returns: tests read the closed panel and
        // the mute without another frame.
        w.Load(index);
    }
    // A frame in which the pointer is released at (x, y).
    void ReleaseAt(float x, float y) {
        Engine::InputEvents in;
        in.pointer = {x, y};
        in.pointerWentUp = true;
        w.world.SetInput(in);
        w.world.RunFrame();
        // Clears the release so that a later frame does not act on it again.
        w.world.SetInput({});
    }
    void ReleaseOnButton() {
        // The button sits at the centre, so half the screen size hits it at whatever resolution
        // the world uses.
        ReleaseAt(static_cast<float>(w.world.ScreenWidth()) / 2, static_cast<float>(w.world.ScreenHeight()) / 2);
    }
    void ReleaseOnEmptyScreen() { ReleaseAt(5, 5); }
    // Fires each strength once and returns how many pulses reached the log: 3 with haptics on, 0
    // with them off. The reset at the end lets the next call count from zero; pulses logged before
    // a call would be included.
    int Pulses() {
        HapticHandler::SmallHaptic();
        HapticHandler::MediumHaptic();
        HapticHandler::HeavyHaptic();
        int total = Engine::HapticLog::Total();
        Engine::HapticLog::Reset();
        return total;
    }

    TestSupport::World w;
    // These point into the loaded scene and own nothing; they are null until the first Load.
    SettingsHandler* settings = nullptr;
    Platform::GameObject* view = nullptr;
    Platform::GameObject* hapticOn = nullptr;
    Platform::GameObject* hapticOff = nullptr;
    Platform::GameObject* soundOn = nullptr;
    Platform::GameObject* soundOff = nullptr;
};

TEST_F(SettingsTest, StoredSettingDecidesTheStateAndThePulses) {
    struct Case {
        std::optional<int> stored;
        bool isHaptic;
    };
    // Only a stored 1 means off. An absent key, 0 and even 2 count as on.
    const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "nothing stored");
        // Without this, a case that stores nothing would read the value of an earlier one.
        Engine::Preferences::Reset();
        Load(c.stored);
        EXPECT_EQ(SettingsHandler::IsHaptic(), c.isHaptic);
        // The objects run opposite to their names: hapticOn shows while haptics are off. A stored
        // 1 gives IsHaptic false, hapticOn active and hapticOff inactive.
        EXPECT_EQ(hapticOn->ActiveSelf(), !c.isHaptic);
        EXPECT_EQ(hapticOff->ActiveSelf(), c.isHaptic);
        EXPECT_EQ(Pulses(), c.isHaptic ? 3 : 0);
        EXPECT_FALSE(view->ActiveSelf()) << "the panel starts closed";
    }
}

TEST_F(SettingsTest, SwitchingHapticsStoresAndShowsTheNewState) {
    Load();
    settings->OnDisableHaptic();
    // The default of -1 is never stored here, so an absent key cannot pass for a written 0 or 1.
    EXPECT_EQ(Platform::Preferences::GetInt("Haptic", -1), 1);
    EXPECT_TRUE(hapticOn->ActiveSelf());
    EXPECT_FALSE(hapticOff->ActiveSelf());
    EXPECT_EQ(Pulses(), 0);
    settings->OnEnableHaptic();
    EXPECT_EQ(Platform::Preferences::GetInt("Haptic", -1), 0);
    EXPECT_FALSE(hapticOn->ActiveSelf());
    EXPECT_TRUE(hapticOff->ActiveSelf());
    EXPECT_EQ(Pulses(), 3);
    // Haptics are on at this point, so each of the three values is a real change.
    for (bool value : {false, true, false}) {
        SettingsHandler::IsHaptic(value);
        EXPECT_EQ(SettingsHandler::IsHaptic(), value);
    }
}

// The sound switch is kept as the haptics one, under its own key, and the
// audio's master mute follows it from the panel's first frame.
TEST_F(SettingsTest, SoundSettingIsStoredApartAndMutesTheAudio) {
    struct Case {
        std::optional<int> stored;
        bool isSound;
    };
    const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "nothing stored");
        Engine::Preferences::Reset();
        Platform::Audio::SetMuted(!c.isSound);  // left the other way by the last scene
        // Leaves the mute opposite to what the case expects, so only the handler can make the
        // check below pass. With a stored 1 the audio starts unmuted and must end muted.
        Platform::Audio::SetMuted(c.isSound);
        Load(std::nullopt, "https://example.com/privacy", c.stored);
        EXPECT_EQ(SettingsHandler::IsSound(), c.isSound);
        EXPECT_EQ(Platform::Audio::Muted(), !c.isSound);
        EXPECT_EQ(soundOn->ActiveSelf(), !c.isSound);
        EXPECT_EQ(soundOff->ActiveSelf(), c.isSound);
        EXPECT_TRUE(SettingsHandler::IsHaptic()) << "haptics keep their own setting";
    }

    // Continues in the scene of the last case, where the stored 2 means sound on, so switching off
    // changes something.
    settings->OnDisableSound();
    EXPECT_EQ(Platform::Preferences::GetInt("Sound", -1), 1);
    // Still the default: switching the sound wrote nothing under the haptics key.
    EXPECT_EQ(Platform::Preferences::GetInt("Haptic", -1), -1);
    EXPECT_TRUE(Platform::Audio::Muted());
    EXPECT_TRUE(soundOn->ActiveSelf());
    EXPECT_FALSE(soundOff->ActiveSelf());
    settings->OnEnableSound();
    EXPECT_EQ(Platform::Preferences::GetInt("Sound", -1), 0);
    EXPECT_FALSE(Platform::Audio::Muted());
    EXPECT_FALSE(soundOn->ActiveSelf());
    EXPECT_TRUE(soundOff->ActiveSelf());
}

TEST_F(SettingsTest, OpenPanelClosesOnAReleaseOutsideTheUserInterface) {
    Load();
    settings->OpenView();
    EXPECT_TRUE(view->ActiveSelf());
    EXPECT_FALSE(UiHelper::IsOnUi()) << "nothing under the pointer at the origin";

    // The objects still show haptics on, so hapticOn turns active only if the release makes the
    // handler read the preference again.
    Platform::Preferences::SetInt("Haptic", 1);  // changed behind the panel's back
    ReleaseOnButton();
    EXPECT_TRUE(view->ActiveSelf()) << "a release on an element keeps the panel open";
    EXPECT_TRUE(hapticOn->ActiveSelf()) << "and refreshes the state objects";

    ReleaseOnEmptyScreen();
    EXPECT_FALSE(view->ActiveSelf());

    // A handled release would now hide hapticOn; its staying active shows that the closed panel
    // did not refresh.
    Platform::Preferences::SetInt("Haptic", 0);
    ReleaseOnButton();
    EXPECT_TRUE(hapticOn->ActiveSelf()) << "releases are ignored while the panel is closed";

    // The first call opens the closed panel and the second closes it.
    settings->OpenView();
    settings->OpenView();
    EXPECT_FALSE(view->ActiveSelf()) << "the settings button toggles the panel";
}

TEST_F(SettingsTest, PrivacyPolicyOpensOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool opened;
        const char* named;  // how a refusal names the address
    };
    // Accepted rows have http or https in any letter case, two slashes and a host; a port, query
    // or fragment may follow. Refused rows cover other schemes, a missing host, a leading space,
    // control characters and a user part before @. The warning quotes the address and writes
    // control characters as hex, so a carriage return appears as \x0d.
    const Case cases[] = {
        {"https://example.com/privacy", true, ""},
        {"http://example.com", true, ""},
        {"HTTPS://Example.com/Privacy?lang=en", true, ""},
        {"https://example.com:8443/p#top", true, ""},
        {"javascript:alert(1)", false, "\"javascript:alert(1)\""},
        {"file:///etc/passwd", false, "\"file:///etc/passwd\""},
        {"ftp://example.com/privacy", false, "\"ftp://example.com/privacy\""},
        {"", false, "\"\""},
        {"https://", false, "\"https://\""},
        {"https:///privacy", false, "\"https:///privacy\""},
        {"https:example.com", false, "\"https:example.com\""},
        {" https://example.com", false, "\" https://example.com\""},
        {"https://example.com/\r\nSet-Cookie:x", false, "\"https://example.com/\\x0d\\x0aSet-Cookie:x\""},
        {"https://exa\tmple.com", false, "\"https://exa\\x09mple.com\""},
        {"https://example.com@evil.example/", false, "\"https://example.com@evil.example/\""},
        {"intent://example.com#Intent;end", false, "\"intent://example.com#Intent;end\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Engine::ClearOpenedUrls();
        Load(std::nullopt, c.url);
        // Capturing starts after the load, so the warning counts cover the call alone.
        Engine::LogCapture log;
        settings->OpenPrivacyPolicy();
        if (c.opened) {
            // ASSERT leaves the test on a mismatch, which keeps the index below from reading an
            // empty list.
            ASSERT_EQ(Engine::OpenedUrls().size(), 1u);
            EXPECT_EQ(Engine::OpenedUrls()[0], c.url) << "handed over unchanged, as one argument";
            EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 0);
        } else {
            EXPECT_TRUE(Engine::OpenedUrls().empty());
            EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1);
            EXPECT_TRUE(log.Contains(std::string("refused: ") + c.named)) << log.Lines().at(0).text;
        }
    }
}

}  // namespace
