// Animation clips through an Animator's controller: a float parameter drives
// a clip, a trigger plays one, and what they animate shows at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/registration.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::AnimatedProperty;
using Platform::Color;
using Platform::Vector3;
using TestSupport::Attach;
using TestSupport::Object;

// Builds one curve. Position and Scale keys go in values and Color keys in colors; the list that
// is not used stays empty. Key i of that list belongs to times[i].
Platform::AnimationCurve Curve(const char* path, AnimatedProperty property, std::vector<float> times,
                               std::vector<Vector3> values = {}, std::vector<Color> colors = {}) {
    Platform::AnimationCurve c;
    c.path = path;
    c.property = property;
    c.times = std::move(times);
    c.values = std::move(values);
    c.colors = std::move(colors);
    return c;
}

class AnimatorClips : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        // Driven by "Fill" from 0 to 0.5: the lid's height and the body's tint.
        fill.curves = {Curve("Lid", AnimatedProperty::Position, {0, 1}, {{0, 1, 0}, {0, 3, 0}}),
                       Curve(".", AnimatedProperty::Color, {0, 1}, {}, {{1, 1, 1, 1}, {0, 0, 1, 1}})};
        // Played by "Pop" over 0.5 s: the lid jumps, grows and comes back.
        pop.curves = {Curve("Lid", AnimatedProperty::Position, {0, 0.25f, 0.5f}, {{0, 5, 0}, {0, 9, 0}, {0, 7, 0}}),
                      Curve("Lid", AnimatedProperty::Scale, {0, 0.5f}, {{1, 1, 1}, {2, 2, 2}}),
                      // More times than values: the extra time is left out, with a warning.
                      Curve("Missing/Part", AnimatedProperty::Scale, {0, 1, 2}, {{1, 1, 1}})};
        // Maps the parameter range 0 to 0.5 onto the whole one-second clip: a value of 0.25 is
        // halfway, so it shows the pose at 0.5 s.
        Platform::FloatClip f;
        f.parameter = "Fill";
        f.clip.Reset(&fill);
        f.from = 0;
        f.to = 0.5f;
        controller.floats = {f};
        Platform::TriggerClip t;
        t.trigger = "Pop";
        t.clip.Reset(&pop);
        controller.triggers = {t};
        w.Add("Scene", [&](Engine::World&) {
            // The curve paths are resolved from this object: "." is Body itself, whose renderer
            // takes the tint, and "Lid" is its child. Renaming the child would leave its curves
            // without a target.
            Platform::GameObject& body = Object("Body");
            renderer = &Attach<Platform::MeshRenderer>(body);
            animator = &Attach<Platform::Animator>(body);
            animator->controller.Reset(&controller);
            lid = &Object("Lid", &body);
        });
        w.Load(0);
    }
    Vector3 LidAt() const { return lid->GetTransform().LocalPosition(); }

    // The clips and the controller are referred to by address, so they are declared before the
    // world: members are destroyed in reverse order, and the scene goes first.
    Platform::AnimationClip fill, pop;
    Platform::AnimatorController controller;
    TestSupport::World w;
    Platform::MeshRenderer* renderer = nullptr;
    Platform::Animator* animator = nullptr;
    Platform::GameObject* lid = nullptr;
};

TEST_F(AnimatorClips, AFloatParameterSetsItsClipsTimeHeldAtBothEnds) {
    struct Case {
        float value;
        float height;
        Color tint;
    };
    // The value 0.25 lands midway between the keys, giving height (1 + 3) / 2 = 2. The values 9
    // and -4 lie outside the range and are held at its ends, heights 3 and 1.
    const Case cases[] = {
        {0, 1, {1, 1, 1, 1}}, {0.25f, 2, {0.5f, 0.5f, 1, 1}}, {0.5f, 3, {0, 0, 1, 1}},
        {9, 3, {0, 0, 1, 1}}, {-4, 1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        animator->SetFloat("Fill", c.value);
        w.Frames(1);
        EXPECT_FLOAT_EQ(LidAt().y, c.height) << c.value;
        EXPECT_EQ(renderer->tint, c.tint) << c.value;
    }
    EXPECT_EQ(fill.Length(), 1.0f);
}

TEST_F(AnimatorClips, ATriggerPlaysItsClipOnceInScaledTimeAndWinsOverTheFloat) {
    w.world.SetFixedFrameTime(0.125f);
    animator->SetFloat("Fill", 0.5f);
    w.Frames(1);
    EXPECT_FLOAT_EQ(LidAt().y, 3);
    animator->SetTrigger("Pop");
    w.Frames(1);
    EXPECT_FALSE(animator->IsTriggerSet("Pop")) << "the clip took the trigger";
    EXPECT_EQ(animator->TriggerCount("Pop"), 1);
    EXPECT_FLOAT_EQ(LidAt().y, 5) << "the first key, in the frame it was set";
    w.Frames(1);
    // The clip is now at 0.125 s: halfway from 5 to 9 in height, and a quarter of the way from 1
    // to 2 in scale, hence 1.25.
    EXPECT_FLOAT_EQ(LidAt().y, 7);
    EXPECT_FLOAT_EQ(lid->GetTransform().LocalScale().x, 1.25f);
    // A frozen game holds the clip where it is.
    w.world.SetTimeScale(0);
    w.Frames(3);
    EXPECT_FLOAT_EQ(LidAt().y, 7);
    w.world.SetTimeScale(1);
    // Ten frames add 1.25 s, well past the clip's end at 0.5 s. The height is 7 both here and at
    // 0.125 s, so it is the scale of 2 that shows the clip has moved on to its last key.
    w.Frames(10);
    EXPECT_FLOAT_EQ(LidAt().y, 7) << "the last pose holds over the float's";
    EXPECT_FLOAT_EQ(lid->GetTransform().LocalScale().x, 2);
    EXPECT_EQ(renderer->tint, (Color{0, 0, 1, 1})) << "what the played clip leaves alone, the float still drives";
    // Set again, it plays from the start.
    animator->SetTrigger("Pop");
    w.Frames(1);
    EXPECT_FLOAT_EQ(LidAt().y, 5);
}

TEST_F(AnimatorClips, WithoutAControllerTriggersStaySetAndNothingMoves) {
    animator->controller.Reset(nullptr);
    animator->SetTrigger("Pop");
    animator->SetFloat("Fill", 0.5f);
    w.Frames(2);
    EXPECT_TRUE(animator->IsTriggerSet("Pop"));
    // Loading had already posed the lid with Fill at 0, which is height 1. A Fill of 0.5 would
    // lift it to 3 if the controller were still followed.
    EXPECT_EQ(LidAt(), Vector3(0, 1, 0)) << "where the controller last left it";
    // A controller given later is bound then.
    animator->controller.Reset(&controller);
    animator->SetFloat("Fill", 0);
    // One frame is enough to bind the controller and take the waiting trigger. Fill at 0 alone
    // would give height 1, so 5 can only come from the first key of Pop.
    w.Frames(1);
    EXPECT_FLOAT_EQ(LidAt().y, 5) << "the trigger still set plays now";
}

}  // namespace
