// Angle folding, the normalised pointer, the serialisable records and the
// drag-to-pan camera.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "services/BasicCameraController.h"
#include "services/InputNormalized.h"
#include "services/MathUtils.h"
#include "services/SerializableUtils.h"
#include "services/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::Utils::BasicCameraController;
using Template::Scripts::Utils::InputNormalized;
using Template::Scripts::Utils::MathUtils;
using Template::Scripts::Utils::SerializableUtils;

struct AngleCase {
    float in, out;
};

// The expected values fit a remainder by 360 that keeps its sign, followed by taking 360 from
// anything above 180: 190 becomes -170 and 540 becomes 180. Negative results are not raised, so
// -190 stays as it is and -400 becomes -40.
TEST(MathUtils, WrapAngle) {
    for (AngleCase c : {AngleCase{370, 10},
                        {190, -170},
                        {180, 180},
                        {540, 180},
                        {720, 0},
                        {-190, -190},
                        {-400, -40},
                        {0, 0},
                        {359, -1}})
        EXPECT_FLOAT_EQ(MathUtils::WrapAngle(c.in), c.out) << c.in;
}

// Angles of zero and above come back unchanged, even 400. A negative one is reduced to its
// remainder by 360 and then raised by 360, so -30 gives 330, while -360 and -720 leave no
// remainder and give 360 rather than 0.
TEST(MathUtils, UnwrapAngle) {
    for (AngleCase c : {AngleCase{30, 30}, {400, 400}, {-30, 330}, {-90, 270}, {-360, 360}, {-720, 360}, {0, 0}})
        EXPECT_FLOAT_EQ(MathUtils::UnwrapAngle(c.in), c.out) << c.in;
}

TEST(InputNormalized, PointerAsAFractionOfTheScreen) {
    struct Case {
        Platform::Vector2 pixels, fraction;
    };
    TestSupport::World w;
    w.world.SetScreenSize(540, 960);
    // The last case lies off the screen: -54 / 540 is -0.1 and 1920 / 960 is 2, so the fraction is
    // not clamped to the range 0 to 1.
    for (Case c : {Case{{270, 480}, {0.5f, 0.5f}}, {{0, 0}, {0, 0}}, {{540, 960}, {1, 1}}, {{-54, 1920}, {-0.1f, 2}}}) {
        Engine::InputEvents input;
        input.pointer = c.pixels;
        // No frame is run between setting the input and reading it, so GetMousePos has to see the
        // new pointer at once.
        w.world.SetInput(input);
        Platform::Vector2 p = InputNormalized::GetMousePos();
        EXPECT_FLOAT_EQ(p.x, c.fraction.x) << c.pixels.x;
        EXPECT_FLOAT_EQ(p.y, c.fraction.y) << c.pixels.y;
    }
}

TEST(SerializableUtils, RecordsPrintTheirComponentsInOrder) {
    // Numbers print in a short form without trailing zeros: 1.0 reads as 1 and 1e-3 as 0.001.
    EXPECT_EQ(SerializableUtils::SerializableVector3(1, 2.5f, -3).ToString(), "[1, 2.5, -3]");
    EXPECT_EQ(SerializableUtils::SerializableQuaternion(0.5f, -1, 0, 1).ToString(), "[0.5, -1, 0, 1]");
    EXPECT_EQ(SerializableUtils::SerializableVector3(0.1f, 1e-3f, 100).ToString(), "[0.1, 0.001, 100]");
}

TEST(SerializableUtils, RecordsConvertOneToOne) {
    // The conversions are implicit in both directions, so a record can be assigned to an engine
    // vector and back without a cast.
    Platform::Vector3 v = SerializableUtils::SerializableVector3(1, 2, 3);
    EXPECT_EQ(v, Platform::Vector3(1, 2, 3));
    SerializableUtils::SerializableVector3 back = Platform::Vector3(4, 5, 6);
    EXPECT_EQ(back.ToString(), "[4, 5, 6]");

    Platform::Quaternion q = SerializableUtils::SerializableQuaternion(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_FLOAT_EQ(q.x, 0.1f);
    EXPECT_FLOAT_EQ(q.y, 0.2f);
    EXPECT_FLOAT_EQ(q.z, 0.3f);
    EXPECT_FLOAT_EQ(q.w, 0.9f);
    SerializableUtils::SerializableQuaternion qb = Platform::Quaternion(1, 0, 0, 0);  // w first in the engine
    // The record keeps w last, so the 1 given first to the engine's constructor is printed in the
    // fourth place.
    EXPECT_EQ(qb.ToString(), "[0, 0, 0, 1]");
}

class BasicCameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Template::RegisterServicesKinds();
        w.world.SetScreenSize(1000, 1000);
        // The speed is set while the scene is built, before the first frame runs. The camera
        // belongs to the scene, and the fixture only borrows it.
        w.Add("Scene", [this](Engine::World&) {
            camera = &TestSupport::Attach<BasicCameraController>(TestSupport::Object("Camera"));
            camera->Speed = 2;
        });
        w.Load(0);
    }
    // One frame with the pointer at x, y pixels.
    void Frame(float x, float y, bool held, bool down = false) {
        // Every frame gets a whole new input record, so a press or hold from the frame before does
        // not linger unless the caller passes it again.
        Engine::InputEvents input;
        input.pointer = {x, y};
        input.pointerHeld = held;
        input.pointerWentDown = down;
        w.world.SetInput(input);
        w.world.RunFrame();
    }
    Platform::Vector3 Position() const { return camera->GetTransform().Position(); }

    TestSupport::World w;
    BasicCameraController* camera = nullptr;
};

TEST_F(BasicCameraControllerTest, HoldingStillOrMovingWithoutHoldingMovesNothing) {
    Frame(500, 500, true, true);
    for (int i = 0; i < 30; ++i) Frame(500, 500, true);
    // The pointer travels ten pixels a frame with the button up, which shows that movement alone
    // does not pan.
    for (int i = 0; i < 30; ++i) Frame(500.0f + 10.0f * static_cast<float>(i), 500, false);
    EXPECT_EQ(Position(), Platform::Vector3(0, 0, 0));
}

TEST_F(BasicCameraControllerTest, DragMovesOppositeInTheHorizontalPlaneAtSpeed) {
    struct Case {
        const char* what;
        Platform::Quaternion rotation;
        Platform::Vector2 dragPerFrame;  // pixels
        Platform::Vector3 direction;     // of the move
    };
    const Platform::Quaternion level{1, 0, 0, 0};
    // A quarter turn about x carries the camera's up axis onto world +z, so an upward drag, moving
    // the camera the opposite way, goes along -z.
    const Platform::Quaternion lookingDown = glm::angleAxis(glm::radians(90.0f), Platform::Vector3(1, 0, 0));
    // The direction is the drag reversed, flattened to the horizontal plane and brought to unit
    // length. A level camera dragged up would move straight down, and flattening leaves nothing of
    // that. Ten and 200 pixels a frame therefore cover the same distance.
    const Case cases[] = {
        {"drag right", level, {10, 0}, {-1, 0, 0}},
        {"a far drag moves no faster", level, {200, 0}, {-1, 0, 0}},
        {"drag up, level camera", level, {0, 10}, {0, 0, 0}},
        {"drag up, camera looking down", lookingDown, {0, 10}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        // The cases share one camera, so each starts again from the origin with its own rotation.
        camera->GetTransform().SetPosition({0, 0, 0});
        camera->GetTransform().SetRotation(c.rotation);
        Platform::Vector2 p{100, 100};
        // The press frame marks where the drag begins and must not move the camera itself, or the
        // distance below would exceed one second's worth.
        Frame(p.x, p.y, true, true);
        for (int i = 0; i < 60; ++i) {  // one second at 60 frames per second
            // The pointer is free to leave the screen: at 200 pixels a frame it ends at x = 12100
            // on a screen 1000 wide.
            p += c.dragPerFrame;
            Frame(p.x, p.y, true);
        }
        // Letting go ends the drag, so the jump back to 100, 100 for the next case is not taken as
        // part of it.
        Frame(p.x, p.y, false);
        Platform::Vector3 moved = Position();
        // Speed 2 for one second gives two units, summed over sixty float steps, hence the small
        // tolerance in the checks.
        Platform::Vector3 expected = c.direction * 2.0f;
        EXPECT_NEAR(moved.x, expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(moved.y, expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(moved.z, expected.z, 1e-4f) << c.what;
    }
}

}  // namespace
