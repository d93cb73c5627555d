#pragma once
// Sample scenes built in code, with every kind registered, the preferences
// store in memory, captured log lines, and the keys and pointer that the
// coming frames see.
#include <gtest/gtest.h>

#include <initializer_list>

#include "app/registration.h"
#include "composition/MonoDI.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/state.h"
#include "engine/world.h"
#include "platform/input.h"
#include "tests/support/TestScene.h"

namespace SampleTest {

using TestSupport::Attach;
using TestSupport::Object;

class SampleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllKinds();
        Engine::State::Current().Reset();
    }
    void TearDown() override { w.world.Shutdown(); }

    // The system object with the container, as every sample scene has.
    static Platform::GameObject& System() {
        Platform::GameObject& system = Object("System");
        Attach<Template::Scripts::DI::MonoDI>(system);
        return system;
    }

    // Holds exactly these keys (and the pointer, when asked) from the next
    // frame on.
    void Hold(std::initializer_list<Platform::Key> keys, bool pointer = false) {
        Engine::InputEvents input;
        for (Platform::Key k : keys) input.keys[static_cast<int>(k)] = true;
        input.pointerHeld = pointer;
        w.world.SetInput(input);
    }

    Template::Scripts::Signal::SignalBus& Bus() { return *Template::Scripts::DI::MonoDI::Instance()->Bus(); }

    Engine::LogCapture log;
    TestSupport::World w;
};

}  // namespace SampleTest
