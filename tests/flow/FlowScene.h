#pragma once
// Scenes of the game flow built in code: a build list whose index 0 is the
// boot scene and whose other indices are levels, each with the system object
// and its services; user-interface elements that the player presses through
// the real pointer path; and readers for the stored integers and the
// analytics events that reached the social SDK.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/registration.h"
#include "composition/MonoDI.h"
#include "composition/WaitSystem.h"
#include "engine/attribution_sdk.h"
#include "engine/preferences.h"
#include "engine/registration.h"
#include "engine/social_sdk.h"
#include "engine/state.h"
#include "engine/world.h"
#include "flow/MoneySystem.h"
#include "flow/SceneProgression.h"
#include "platform/preferences.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "services/AnalyticsHandler.h"
#include "services/BrimloPublishingConfig.h"
#include "tests/support/Authored.h"
#include "tests/support/TestScene.h"

namespace FlowTest {

using Template::Scripts::SceneProgression;
using Template::Scripts::Analytics::AnalyticsHandler;
using Template::Scripts::Configs::BrimloPublishingConfig;
using Template::Scripts::DI::MonoDI;
using Template::Scripts::Monetization::MoneySystem;
using Template::Scripts::Utils::WaitSystem;
using TestSupport::Attach;
using TestSupport::Authored;
using TestSupport::Object;

// Scenes made by functions, plus the publishing configuration asset.
class Content : public TestSupport::CodeContent {
public:
    Platform::Asset* LoadAsset(std::string_view name) override {
        return name == "BrimloPublishingConfig" ? publishing : nullptr;
    }
    BrimloPublishingConfig* publishing = nullptr;
};

// An app event of the social SDK: its name and its "level" parameter.
struct Event {
    std::string name;
    int level = 0;
    friend bool operator==(const Event&, const Event&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.name << "(" << e.level << ")"; }
};

class FlowSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        RegisterAllKinds();
        // A fresh install: nothing stored, SDKs not started, nothing selected.
        Engine::State::Current().Reset();
        publishing.AdjustIdAndroid = "adjust-android-token";
        publishing.AdjustIdiOS = "adjust-ios-token";
        content.publishing = &publishing;
        world.SetContent(&content);
    }

    // Starts over as a fresh install with an empty build list, for the next
    // case of a table.
    void FreshInstall() {
        Engine::Preferences::Reset();
        content = Content{};
        content.publishing = &publishing;
    }

    // The system object of every scene: the container and the services the
    // flow's components ask for.
    static Platform::GameObject& System(bool withAnalytics = true) {
        auto& system = Object("System");
        Attach<MonoDI>(system);
        Attach<WaitSystem>(system);
        if (withAnalytics) Attach<AnalyticsHandler>(system);
        Attach<MoneySystem>(system);
        Attach<SceneProgression>(system);
        return system;
    }

    // A build list of `count` scenes, each with the system object; the levels
    // (index 1 and up) get whatever `level` adds, the boot scene what `boot` adds.
    void BuildList(int count, std::function<void(int)> level = {}, std::function<void()> boot = {}) {
        for (int i = 0; i < count; ++i)
            content.Add(i == 0 ? "Boot" : "Level " + std::to_string(i), [i, level, boot](Engine::World&) {
                System();
                if (i == 0 && boot) boot();
                if (i > 0 && level) level(i);
            });
    }

    // Loads a scene of the build list; the frame that applies the load runs.
    void Load(int index) {
        world.RequestLoad(index);
        world.RunFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame();
    }

    static Platform::GameObject& SystemObject() { return *Platform::Scenes::Find("System"); }
    static SceneProgression& Progression() { return *SystemObject().GetComponent<SceneProgression>(); }
    static MoneySystem& Money() { return *SystemObject().GetComponent<MoneySystem>(); }
    static Template::Scripts::Signal::SignalBus& Bus() { return *MonoDI::Instance()->Bus(); }

    static std::optional<int> Stored(const char* key) {
        if (!Platform::Preferences::HasKey(key)) return std::nullopt;
        return Platform::Preferences::GetInt(key);
    }
    static void Store(const char* key, std::optional<int> value) {
        if (value) Platform::Preferences::SetInt(key, *value);
    }

    // The level events logged since the last call.
    std::vector<Event> TakeEvents() {
        const auto& all = Engine::SocialSdkRecord::Get().events;
        std::vector<Event> out;
        for (; _seenEvents < all.size(); ++_seenEvents) {
            const Engine::SocialSdkEvent& e = all[_seenEvents];
            auto level = e.parameters.find("level");
            out.push_back({e.name, level == e.parameters.end() ? 0 : std::get<std::int32_t>(level->second)});
        }
        return out;
    }

    // A canvas that spans the screen at one pixel per unit.
    static Platform::GameObject& Canvas() {
        auto& o = Object("Canvas");
        Attach<Platform::Canvas>(o).referenceWidth = 540;
        return o;
    }
    // A pressable element: a rectangle with an image and a button whose
    // presses run the named actions on the given components.
    static Platform::Button& Button(const char* name, Platform::GameObject& parent, Platform::Vector2 position,
                                    std::vector<std::pair<Platform::Component*, const char*>> onClick = {}) {
        auto& o = Object(name, &parent);
        auto& rect = Attach<Platform::RectTransform>(o);
        rect.anchoredPosition = position;
        rect.sizeDelta = {80, 80};
        Attach<Platform::Image>(o);
        auto& button = Attach<Platform::Button>(o);
        for (auto [target, action] : onClick) button.onClick.push_back(Bind(*target, action));
        return button;
    }
    // A binding to a registered action, as a scene file makes it.
    static Platform::Callback Bind(Platform::Component& target, const char* action) {
        const Platform::ActionInfo* info = Platform::FindAction(action);
        EXPECT_NE(info, nullptr) << "no action registered as " << action;
        return Platform::Callback(&target, info);
    }

    // Presses an element as a player does: pointer down over the centre of
    // its rectangle in one frame, up in the next.
    void Tap(const Platform::Component& element) {
        Platform::Vector2 at =
            element.GetGameObject().GetComponent<Platform::RectTransform>()->ScreenRectangle().Center();
        Engine::InputEvents down;
        down.pointer = at;
        down.pointerHeld = true;
        down.pointerWentDown = true;
        world.SetInput(down);
        world.RunFrame();
        Engine::InputEvents up;
        up.pointer = at;
        up.pointerWentUp = true;
        world.SetInput(up);
        world.RunFrame();
        world.SetInput(Engine::InputEvents{});
    }

    // Declared before the world so that they outlive the scenes using them.
    BrimloPublishingConfig publishing;
    Content content;
    Engine::World world;

private:
    std::size_t _seenEvents = 0;
};

}  // namespace FlowTest
