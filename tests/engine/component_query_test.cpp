// Queries for components by kind: a kind finds itself and every kind derived
// from it, registered or not, and nothing else, in hierarchy order.
#include <gtest/gtest.h>

#include <vector>

#include "platform/registry.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::Component;
using Platform::GameObject;

// Root <- Middle <- Leaf are registered with their bases; Sibling derives
// from Root too; Unlisted derives from Middle but is never registered; Probe
// is an interface no component kind is registered under.
struct Probe {
    virtual ~Probe() = default;
};
class Root : public Component {};
class Middle : public Root {
public:
    static void Describe(Platform::ClassBuilder<Middle>& c) { c.Base<Root>(); }
};
class Leaf final : public Middle, public Probe {
public:
    static void Describe(Platform::ClassBuilder<Leaf>& c) { c.Base<Middle>(); }
};
class Sibling final : public Root {
public:
    static void Describe(Platform::ClassBuilder<Sibling>& c) { c.Base<Root>(); }
};
class Unlisted final : public Middle {};
class Other final : public Component {};

void RegisterQueryKinds() {
    Platform::Register<Root>("QueryRoot");
    Platform::Register<Middle>("QueryMiddle");
    Platform::Register<Leaf>("QueryLeaf");
    Platform::Register<Sibling>("QuerySibling");
    Platform::Register<Other>("QueryOther");
}

class ComponentQuery : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterQueryKinds();
        w.Add("S", [this](Engine::World&) {
            GameObject& a = TestSupport::Object("A");
            other = &TestSupport::Attach<Other>(a);
            sibling = &TestSupport::Attach<Sibling>(a);
            GameObject& b = TestSupport::Object("B", &a);
            leaf = &TestSupport::Attach<Leaf>(b);
            GameObject& c = TestSupport::Object("C", &a, false);
            unlisted = &TestSupport::Attach<Unlisted>(c);
            middle = &TestSupport::Attach<Middle>(TestSupport::Object("D"));
        });
        w.Load(0);
    }

    TestSupport::World w;
    Other* other = nullptr;
    Sibling* sibling = nullptr;
    Leaf* leaf = nullptr;
    Unlisted* unlisted = nullptr;
    Middle* middle = nullptr;
};

TEST_F(ComponentQuery, AKindFindsItselfAndItsDerivedKindsOnly) {
    GameObject& a = *Platform::Scenes::Find("A");
    GameObject& b = *Platform::Scenes::Find("A/B");
    EXPECT_EQ(a.GetComponent<Root>(), sibling);
    EXPECT_EQ(a.GetComponent<Other>(), other);
    EXPECT_EQ(a.GetComponent<Middle>(), nullptr);
    EXPECT_EQ(a.GetComponent<Component>(), other);
    EXPECT_EQ(b.GetComponent<Root>(), leaf);
    EXPECT_EQ(b.GetComponent<Middle>(), leaf);
    EXPECT_EQ(b.GetComponent<Sibling>(), nullptr);
    // An interface no kind is registered under is found by the language's cast.
    EXPECT_EQ(b.GetComponent<Probe>(), static_cast<Probe*>(leaf));
    EXPECT_EQ(a.GetComponent<Probe>(), nullptr);
    // A component of an unregistered kind is still one of its registered bases.
    GameObject& c = *Platform::Scenes::Find("A/C");
    EXPECT_EQ(c.GetComponent<Middle>(), unlisted);
    EXPECT_EQ(c.GetComponent<Leaf>(), nullptr);
}

TEST_F(ComponentQuery, WalksFindInHierarchyOrderWithOrWithoutInactiveObjects) {
    std::vector<Root*> active;
    Platform::Scenes::FindAll(active);
    EXPECT_EQ(active, (std::vector<Root*>{sibling, leaf, middle}));

    std::vector<Middle*> all;
    Platform::Scenes::FindAll(all, true);
    EXPECT_EQ(all, (std::vector<Middle*>{leaf, unlisted, middle}));

    GameObject& a = *Platform::Scenes::Find("A");
    EXPECT_EQ(a.GetComponentInChildren<Middle>(), leaf);
    EXPECT_EQ(a.GetComponentInChildren<Unlisted>(), nullptr);
    EXPECT_EQ(a.GetComponentInChildren<Unlisted>(true), unlisted);
    EXPECT_EQ(Platform::Scenes::FindFirstActive<Middle>(), leaf);
}

}  // namespace
