// The tube's animation clips on the real level 1: as the paste runs out the
// tube turns grey and its last dollop shrinks (the "ExtensionAnim " float),
// and the end of the paste plays the end clip ("isEnd"): the cap pops off.
#include <gtest/gtest.h>

#include "gameplay/PasteAnimation.h"
#include "platform/mesh_deformation.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "tests/support/ContentSession.h"
#include "tests/support/Program.h"

namespace {

using Project::Scripts::ToothPaste::PasteAnimation;

// Tapped once, the tube runs straight on and out of paste before the finish.
constexpr const char* kIdle = "0.5 down 270 800\n0.6 up\n";

Platform::GameObject& Find(const char* path) {
    Platform::GameObject* o = Platform::Scenes::Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
}

class TubeAnimation : public TestSupport::TempDirTest {};

TEST_F(TubeAnimation, EmptyingGreysTheTubeAndTheEndPopsTheCap) {
    TestSupport::ContentSession run(_dir, 7, kIdle, 1);
    run.Until(1.0);
    auto* body = Find("Tube").GetComponent<Platform::MeshRenderer>();
    auto* animator = Find("Tube").GetComponent<Platform::Animator>();
    ASSERT_TRUE(body && animator);
    Platform::Vector3 fullBlob = Find("Tube/Paste/Blob").GetTransform().LocalScale();
    EXPECT_GT(body->tint.r, 0.97f) << "a full tube in its own colour";
    float capY = Find("Tube/Cap").GetTransform().LocalPosition().y;

    // Just before the loss the tube is grey and its dollop small.
    ASSERT_TRUE(run.StepUntil([&] { return animator->GetFloat(PasteAnimation::ExtensionParameter) > 0.7f; }, 60 * 60));
    EXPECT_LT(body->tint.r, 0.8f);
    EXPECT_LT(Find("Tube/Paste/Blob").GetTransform().LocalScale().x, fullBlob.x * 0.6f);
    EXPECT_EQ(Find("Tube/Cap").GetTransform().LocalPosition().y, capY) << "the end clip waits for the end";

    // The end trigger is taken by the end clip, which lifts the cap.
    ASSERT_TRUE(run.StepUntil([&] { return animator->TriggerCount(PasteAnimation::EndTrigger) > 0; }, 60 * 60));
    run.Frames(15);
    EXPECT_FALSE(animator->IsTriggerSet(PasteAnimation::EndTrigger));
    EXPECT_GT(Find("Tube/Cap").GetTransform().LocalPosition().y, capY + 0.8f);
    run.Frames(120);
    EXPECT_EQ(Find("Tube/Paste/Blob").GetTransform().LocalScale(), Platform::Vector3(0, 0, 0))
        << "the last paste is out";
    EXPECT_EQ(run.ContentErrors(), 0);
}

}  // namespace
