// The engine's state in one object: a new one is fresh and current while it
// lives, the one before it comes back untouched, and Reset makes the current
// one fresh in place.
#include "engine/state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/browser.h"
#include "engine/haptics.h"
#include "platform/haptics.h"
#include "platform/preferences.h"

namespace {

using Platform::HapticStrength;

TEST(EngineState, ANewStateIsFreshAndTheOneBeforeComesBack) {
    Engine::State outer;
    Platform::Preferences::SetInt("PlayerMoney", 40);
    Platform::Haptics::Impact(HapticStrength::Light);
    int played = 0;
    Engine::SetHapticPlayer([&](HapticStrength) { ++played; });
    {
        Engine::State inner;
        EXPECT_EQ(&Engine::State::Current(), &inner);
        EXPECT_EQ(Platform::Preferences::GetInt("PlayerMoney", -1), -1);
        EXPECT_EQ(Engine::HapticLog::Total(), 0);
        // The host's player carries over: a pulse still reaches the device.
        Platform::Haptics::Impact(HapticStrength::Heavy);
        EXPECT_EQ(played, 1);
        Platform::Preferences::SetInt("PlayerMoney", 7);
    }
    EXPECT_EQ(&Engine::State::Current(), &outer);
    EXPECT_EQ(Platform::Preferences::GetInt("PlayerMoney", -1), 40);
    EXPECT_EQ(Engine::HapticLog::Total(), 1);
    Engine::SetHapticPlayer({});
}

TEST(EngineState, ResetMakesTheCurrentOneFreshAndKeepsTheHostsServices) {
    Engine::State state;
    Platform::Preferences::SetInt("Haptic", 1);
    Platform::Haptics::Impact(HapticStrength::Medium);
    Engine::SetUrlOpener([](std::string_view) { return true; });
    state.Reset();
    EXPECT_EQ(Platform::Preferences::GetInt("Haptic", 0), 0);
    EXPECT_EQ(Engine::HapticLog::Total(), 0);
    EXPECT_TRUE(static_cast<bool>(state.urlOpener));
}

// A session replaced by the next one, the next made first: the one made
// later stays current, and the one before both comes back after it.
TEST(EngineState, GoingOutOfOrderKeepsTheLaterOneCurrent) {
    Engine::State outer;
    auto first = std::make_unique<Engine::State>();
    auto second = std::make_unique<Engine::State>();
    first.reset();
    EXPECT_EQ(&Engine::State::Current(), second.get());
    second.reset();
    EXPECT_EQ(&Engine::State::Current(), &outer);
}

}  // namespace
