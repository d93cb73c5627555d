// Bend parameters: the centre from the centre object's parent-relative
// position, the strength and shape values, written every frame.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/registration.h"
#include "gameplay/RoundMesh.h"
#include "gameplay/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::Vector4;
using Template::Effects::Shaders::RoundMesh;
using Template::Effects::Shaders::RoundMeshV2;
using TestSupport::Attach;
using TestSupport::Object;

// Both components share one centre object but write to separate materials, so each component's
// output can be read on its own. SetUp loads the scene, and the first test reads the materials
// straight after that, without running a frame of its own.
class RoundMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        Project::RegisterGameplayKinds();
        w.Add("Bend", [this](Engine::World&) {
            auto& parent = Object("World");
            // With this offset the centre stands at (101, 2, 3) in the world but at (1, 2, 3)
            // under its parent, so writing the world position would fail the checks.
            parent.GetTransform().SetPosition({100, 0, 0});
            center = &Object("Center", &parent);
            center->GetTransform().SetLocalPosition({1, 2, 3});
            // Attached before RoundMeshV2, which is the order the shared-material test depends on.
            first = &Attach<RoundMesh>(Object("Gum bend"));
            first->Center.Reset(center);
            first->Material.Reset(&material);
            first->Power = 0.004f;
            first->Direction = {0, -1, 0};
            second = &Attach<RoundMeshV2>(Object("Teeth bend"));
            second->Center.Reset(center);
            second->Material.Reset(&other);
            second->Power = 0.01f;
            second->Offset = 2.5f;
        });
        w.Load(0);
    }
    // Members are destroyed in reverse order, so the world and its components go before the
    // materials they refer to.
    Platform::Material material, other;
    Platform::GameObject* center = nullptr;
    RoundMesh* first = nullptr;
    RoundMeshV2* second = nullptr;
    TestSupport::World w;
};

TEST_F(RoundMeshTest, WritesItsPropertiesFromTheCentresLocalPosition) {
    EXPECT_EQ(material.GetVector("_Center"), Vector4(1, 2, 3, 0));
    EXPECT_EQ(material.GetVector("_Direction"), Vector4(0, -1, 0, 0));
    EXPECT_EQ(material.GetFloat("_Power"), 0.004f);
    EXPECT_FALSE(material.HasProperty("_Offset"));
    EXPECT_EQ(other.GetVector("_Center"), Vector4(1, 2, 3, 0));
    EXPECT_EQ(other.GetFloat("_Power"), 0.01f);
    EXPECT_EQ(other.GetFloat("_Offset"), 2.5f);
    EXPECT_FALSE(other.HasProperty("_Direction"));

    // Moving the centre shows in the next frame; moving its parent does not.
    center->GetTransform().SetLocalPosition({0, 0, 40});
    w.Frames(1);
    EXPECT_EQ(material.GetVector("_Center"), Vector4(0, 0, 40, 0));
    // The power changes in the same step as the parent, so the new _Power proves that the material
    // was written again while _Center stayed put.
    center->Parent()->GetTransform().SetPosition({-50, 7, 9});
    first->Power = 0.002f;
    w.Frames(1);
    EXPECT_EQ(material.GetVector("_Center"), Vector4(0, 0, 40, 0));
    EXPECT_EQ(material.GetFloat("_Power"), 0.002f);
}

TEST_F(RoundMeshTest, TwoComponentsOnOneMaterialOverwriteInUpdateOrder) {
    second->Material.Reset(&material);
    w.Frames(1);
    // RoundMesh woke first, so RoundMeshV2 writes last: its power stands, and
    // the direction RoundMesh wrote stays beside its offset.
    EXPECT_EQ(material.GetFloat("_Power"), 0.01f);
    EXPECT_EQ(material.GetFloat("_Offset"), 2.5f);
    EXPECT_EQ(material.GetVector("_Direction"), Vector4(0, -1, 0, 0));
}

TEST_F(RoundMeshTest, AnotherMaterialIsFedFromTheNextFrameAndTheFirstIsLeft) {
    // The places found in the first material name nothing in the second,
    // which already holds other properties where the first has its own.
    Platform::Material next;
    for (const char* name : {"_Other", "_Power", "_Tint"}) next.SetFloat(name, 7);
    first->Material.Reset(&next);
    center->GetTransform().SetLocalPosition({4, 5, 6});
    w.Frames(1);
    EXPECT_EQ(next.GetFloat("_Other"), 7.0f);
    EXPECT_EQ(next.GetFloat("_Tint"), 7.0f);
    EXPECT_EQ(next.GetVector("_Center"), Vector4(4, 5, 6, 0));
    EXPECT_EQ(next.GetVector("_Direction"), Vector4(0, -1, 0, 0));
    EXPECT_EQ(next.GetFloat("_Power"), 0.004f);
    EXPECT_EQ(material.GetVector("_Center"), Vector4(1, 2, 3, 0));

    // And back: the first material is fed again.
    first->Material.Reset(&material);
    first->Power = 0.5f;
    w.Frames(1);
    EXPECT_EQ(material.GetVector("_Center"), Vector4(4, 5, 6, 0));
    EXPECT_EQ(material.GetFloat("_Power"), 0.5f);
    EXPECT_EQ(next.GetFloat("_Power"), 0.004f);
}

TEST_F(RoundMeshTest, MissingCentreFailsEveryFrameAndWritesNothing) {
    first->Center.Reset(nullptr);
    // The marker 9 replaces the 0.004 written earlier, so a single write of the power would show.
    material.SetFloat("_Power", 9);
    Engine::LogCapture log;
    w.Frames(3);
    // One error for each of the three frames; the second component still has its centre and adds
    // none.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 3);
    EXPECT_EQ(material.GetFloat("_Power"), 9.0f);
}

}  // namespace
