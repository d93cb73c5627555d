// Material properties and animator parameters by name; neither allocates once
// a name is known. The engine's kinds can be named by content.
#include <gtest/gtest.h>

#include "engine/registration.h"
#include "platform/mesh_deformation.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "tests/support/CountingNew.h"

namespace {

using Platform::Vector4;

// Checks the by-name stores of Material and Animator, then the class table that
// RegisterEngineKinds fills. Each store test writes values through setters and reads them back by
// the same name, so a lookup that missed or landed in the wrong place would show up as a zero or a
// stale value. Materials and animators are local to their test, while registration goes through
// free functions and is looked up with FindClass.
TEST(Material, PropertiesReadBackAndUnknownNamesReadAsZero) {
    Platform::Material m;
    EXPECT_FALSE(m.HasProperty("_Center"));
    EXPECT_EQ(m.GetVector("_Center"), Vector4(0));
    EXPECT_EQ(m.GetFloat("_Power"), 0.0f);
    m.SetVector("_Center", {1, 2, 3, 4});
    m.SetFloat("_Power", 0.25f);
    m.SetVector("_Center", {5, 6, 7, 8});
    EXPECT_TRUE(m.HasProperty("_Center"));
    EXPECT_EQ(m.GetVector("_Center"), Vector4(5, 6, 7, 8));
    EXPECT_EQ(m.GetFloat("_Power"), 0.25f);
    // The reads and writes above must not have created an entry for a name that was never set.
    EXPECT_FALSE(m.HasProperty("_Offset"));
}

TEST(Material, APropertysPlaceWritesWhatItsNameWould) {
    Platform::Material m;
    Platform::Material::PropertyId power = m.SetFloat("_Power", 1);
    Platform::Material::PropertyId center = m.SetVector("_Center", {1, 2, 3, 4});
    EXPECT_EQ(m.SetFloat("_Power", 2).index, power.index);  // a known name keeps its place
    m.SetVector(center, {5, 6, 7, 8});
    m.SetFloat(power, 0.5f);
    EXPECT_EQ(m.GetVector("_Center"), Vector4(5, 6, 7, 8));
    // A float reads back as a vector with the value in x and zeros elsewhere, so 0.5 becomes (0.5,
    // 0, 0, 0).
    EXPECT_EQ(m.GetVector("_Power"), Vector4(0.5f, 0, 0, 0));
    // Five writes, by name and by place, leave two entries. The assertion stops the test before an
    // index is used on a table of the wrong size.
    ASSERT_EQ(m.PropertyCount(), 2u);
    EXPECT_EQ(m.PropertyName(power.index), "_Power");
}

TEST(Animator, TriggersStaySetUntilResetAndAreCounted) {
    Platform::Animator a;
    EXPECT_FALSE(a.IsTriggerSet("isEnd"));
    a.SetTrigger("isEnd");
    a.SetTrigger("isEnd");
    EXPECT_TRUE(a.IsTriggerSet("isEnd"));
    EXPECT_EQ(a.TriggerCount("isEnd"), 2);
    a.ResetTrigger("isEnd");
    EXPECT_FALSE(a.IsTriggerSet("isEnd"));
    // Resetting clears the flag but not the tally, which counts SetTrigger calls: two sets and one
    // reset still give 2.
    EXPECT_EQ(a.TriggerCount("isEnd"), 2);
    a.ResetTrigger("never set");
    EXPECT_EQ(a.TriggerCount("never set"), 0);
    // Names are exact: the trailing blank of "ExtensionAnim " matters.
    a.SetFloat("ExtensionAnim ", 0.5f);
    EXPECT_EQ(a.GetFloat("ExtensionAnim "), 0.5f);
    EXPECT_EQ(a.GetFloat("ExtensionAnim"), 0.0f);
}

TEST(Material, KnownNamesDoNotAllocate) {
    Platform::Material m;
    Platform::Animator a;
    // First writes may allocate to store the name, so they are made before counting starts.
    m.SetVector("_Direction", {0, 0, 1, 0});
    m.SetFloat("_Power", 1);
    a.SetFloat("ExtensionAnim ", 0);
    a.SetTrigger("isEnd");
    float sum = 0;
    {
        TestSupport::CountAllocations count;
        for (int i = 0; i < 100; ++i) {
            m.SetVector("_Direction", {0, 0, static_cast<float>(i), 0});
            m.SetFloat("_Power", static_cast<float>(i));
            // Each pass adds 3 * i: z, the power and the animator float. "_Missing" adds 0 and
            // checks that a failed lookup allocates nothing either.
            sum += m.GetVector("_Direction").z + m.GetFloat("_Power") + m.GetFloat("_Missing");
            a.SetFloat("ExtensionAnim ", static_cast<float>(i));
            a.SetTrigger("isEnd");
            a.ResetTrigger("isEnd");
            a.ResetTrigger("unknown");
            sum += a.GetFloat("ExtensionAnim ") + static_cast<float>(a.IsTriggerSet("isEnd"));
        }
        EXPECT_EQ(count.Count(), 0);
    }
    // Using the sum keeps the reads from being optimised away; it ends at 3 * 4950 = 14850.
    EXPECT_GT(sum, 0);
}

TEST(EngineKinds, AreRegisteredUnderTheirClassNames) {
    Engine::RegisterEngineKinds();
    Engine::RegisterEngineKinds();  // a second call changes nothing
    for (const char* name :
         {"ParticleSystem", "Camera", "Canvas", "Material", "MeshRenderer", "Animator", "BulgeModifier", "BoxCollider",
          "SphereCollider", "Rigidbody", "RectTransform", "Image", "Text"}) {
        const Platform::ClassInfo* cls = Platform::FindClass(name);
        ASSERT_NE(cls, nullptr) << name;
        // One factory is enough, since a kind may be made as a component or as an asset.
        EXPECT_TRUE(cls->createComponent || cls->createAsset) << name;
    }
    // Inherited authored fields are in the table of the concrete kind.
    EXPECT_NE(Platform::FindClass("BoxCollider")->FindField("isTrigger"), nullptr);
    EXPECT_NE(Platform::FindClass("Image")->FindField("raycastTarget"), nullptr);
}

}  // namespace
