// The two input samples: keys read by an injected InputSystem move the
// controllers' objects, keys fired as InputSignalData move the subscriber;
// all moves are one world unit per second of scaled time along world axes.
#include <vector>

#include "platform/object.h"
#include "platform/time.h"
#include "samples/InputSignalData.h"
#include "samples/InputSignalSystem.h"
#include "samples/InputSystem.h"
#include "samples/PlayerController.h"
#include "samples/PlayerMoveController.h"
#include "samples/PlayerSignalController.h"
#include "samples/PlayerSingle.h"
#include "tests/samples/SampleScene.h"

namespace SampleTest {
namespace {

using namespace Template::Scripts::Samples;
using Platform::Key;
using Platform::Vector3;

// Drives both samples with simulated input and compares world positions and received signals. The
// fixture builds one scene in which an InputSystem feeds two controllers directly and an
// InputSignalSystem feeds a third through the bus, where this log listens too. Input stays set for
// a run of frames, and the result is compared with a position read just before. Two further tests
// leave out the InputSystem or use one that has not started.
struct SignalLog {
    std::vector<InputSignalData> received;
    void OnSignal(InputSignalData d) { received.push_back(d); }
};

// Both samples in one scene. The injected player and the self-moving
// controller sit under a parent that is turned and scaled, so a move along
// its own axes instead of the world's would show.
class InputSamples : public SampleSceneTest {
protected:
    void SetUp() override {
        SampleSceneTest::SetUp();
        w.Add("Input", [](Engine::World&) {
            Attach<InputSystem>(System());
            Platform::GameObject& turned = Object("Turned");
            // Under this parent a local step of (1, 0, 0) would come out as (0, 2, 0) in the
            // world.
            turned.GetTransform().SetLocalEulerAngles({0, 0, 90});
            turned.GetTransform().SetLocalScale({2, 2, 2});
            Attach<PlayerSingle>(Object("Player", &turned));
            Attach<PlayerMoveController>(Object("Mover"));
            Attach<PlayerController>(Object("Self", &turned));
            Attach<InputSignalSystem>(Object("SignalInput"));
            Attach<PlayerSignalController>(Object("SignalPlayer"));
        });
        w.Load(0);
        // The bus is reached through the container in the scene, so the subscription has to follow
        // the load.
        Bus().Sub(&signals, &SignalLog::OnSignal);
    }

    static Vector3 At(const char* path) { return Platform::Scenes::Find(path)->GetTransform().Position(); }

    // TearDown shuts the world down before the fixture's members are destroyed, so the subscribed
    // log outlives the scene.
    SignalLog signals;
};

TEST_F(InputSamples, HeldKeysMoveEveryPlayerAlongTheWorldAxes) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        float timeScale;
        Vector3 perSecond;
    };
    // Opposite keys add up to zero, and a diagonal is not normalised: W and D give a full unit on
    // both axes.
    const Case cases[] = {
        {"W and D: diagonal", {Key::W, Key::D}, 1, {1, 1, 0}},
        {"W and S cancel", {Key::W, Key::S}, 1, {0, 0, 0}},
        {"A alone", {Key::A}, 1, {-1, 0, 0}},
        {"S and A", {Key::S, Key::A}, 1, {-1, -1, 0}},
        {"all four cancel", {Key::W, Key::A, Key::S, Key::D}, 1, {0, 0, 0}},
        {"other keys move nothing", {Key::Space, Key::Up}, 1, {0, 0, 0}},
        {"half time scale, half the way", {Key::D}, 0.5f, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Time::SetTimeScale(c.timeScale);
        const char* players[] = {"Turned/Player", "Turned/Self", "SignalPlayer"};
        Vector3 before[3];
        // The players are not put back between cases, so a case compares differences, not
        // positions.
        for (int i = 0; i < 3; ++i) before[i] = At(players[i]);
        Engine::InputEvents input;
        // Hold takes an initializer list, which a case's vector cannot become, so the events are
        // filled in here.
        for (Key k : c.keys) input.keys[static_cast<int>(k)] = true;
        w.world.SetInput(input);
        // 60 frames make one second, so the distance moved equals perSecond.
        w.Frames(60);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(players[i]);
            Vector3 moved = At(players[i]) - before[i];
            EXPECT_NEAR(moved.x, c.perSecond.x, 1e-4f);
            EXPECT_NEAR(moved.y, c.perSecond.y, 1e-4f);
            EXPECT_NEAR(moved.z, 0, 1e-4f);
        }
        Hold({});
        w.Frames(1);
    }
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

TEST_F(InputSamples, ASignalIsFiredInEveryFrameWithInputAndOnlyThen) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool pointer;
        std::size_t signals;
        InputSignalData flags;
    };
    // Flags stand in the order up, down, right, left. Firing depends on there being input, not on
    // a direction: space or the pointer alone fires one signal per frame, 30 in 30 frames.
    const Case cases[] = {
        {"no key", {}, false, 0, {}},
        {"only space: four false flags", {Key::Space}, false, 30, {false, false, false, false}},
        {"only the pointer", {}, true, 30, {false, false, false, false}},
        {"W and D", {Key::W, Key::D}, false, 30, {true, false, true, false}},
        {"S and A", {Key::S, Key::A}, false, 30, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 before = At("SignalPlayer");
        signals.received.clear();
        Engine::InputEvents input;
        for (Key k : c.keys) input.keys[static_cast<int>(k)] = true;
        input.pointerHeld = c.pointer;
        w.world.SetInput(input);
        w.Frames(30);
        ASSERT_EQ(signals.received.size(), c.signals);
        for (const InputSignalData& d : signals.received) {
            EXPECT_EQ(d.IsUp, c.flags.IsUp);
            EXPECT_EQ(d.IsDown, c.flags.IsDown);
            EXPECT_EQ(d.IsRight, c.flags.IsRight);
            EXPECT_EQ(d.IsLeft, c.flags.IsLeft);
        }
        // Without a direction the subscriber must stay where it was, even though signals may have
        // arrived.
        if (!c.flags.IsUp && !c.flags.IsDown && !c.flags.IsRight && !c.flags.IsLeft) {
            EXPECT_EQ(At("SignalPlayer"), before);
        }
    }
}

// A scene without the InputSystem: the injection points stay empty and each
// frame's use fails with the missing-reference error naming the field; the
// rest of the scene goes on.
TEST_F(SampleSceneTest, ControllersWithoutAnInputSystemFailPerFrameWithoutStoppingTheScene) {
    w.Add("No input", [](Engine::World&) {
        System();
        Attach<PlayerSingle>(Object("Player"));
        Attach<PlayerMoveController>(Object("Mover"));
        Attach<PlayerController>(Object("Self"));
    });
    w.Load(0);
    log.Clear();
    w.Frames(3);
    // Two controllers use the missing system in three frames, 2 * 3 = 6; PlayerSingle adds no
    // error of its own.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 6);
    EXPECT_TRUE(log.Contains("field '_inputSystem' of component 'PlayerMoveController' on object 'Mover'"));
    EXPECT_TRUE(log.Contains("field '_inputSystem' of component 'PlayerController' on object 'Self'"));
}

TEST(InputSystem, HasNoInputDataBeforeItsFirstFrame) {
    InputSystem system;
    EXPECT_THROW(system.InputData(), Platform::MissingReferenceError);
    // Start is called by hand, since no world runs this component; the data is available from then
    // on, before a frame has passed.
    system.Start();
    EXPECT_FALSE(system.InputData().IsUp);
}

}  // namespace
}  // namespace SampleTest
