// Queries by kind follow the registered bases of each kind (platform/scene.h),
// so those must be the classes' real bases: a Describe that leaves out its
// Base<>() would make a query for the base miss components of the kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/registration.h"
#include "platform/registry.h"
#include "tests/support/TestScene.h"

namespace {

TEST(ComponentKinds, RegisteredBasesAgreeWithTheLanguage) {
    RegisterAllKinds();
    TestSupport::World w;
    int checked = 0;
    for (const Platform::ClassInfo* kind : Platform::AllClasses()) {
        if (!kind->createComponent) continue;
        std::unique_ptr<Platform::Component> instance = kind->createComponent();
        ASSERT_NE(kind->Kind(), nullptr) << kind->name << " has no kind chain";
        for (const Platform::ClassInfo* other : Platform::AllClasses()) {
            if (!other->isInstance) continue;
            bool byChain = other->Kind() && kind->Kind()->depth >= other->Kind()->depth &&
                           kind->Kind()->chain[other->Kind()->depth] == other->Kind();
            EXPECT_EQ(byChain, other->isInstance(instance.get()))
                << kind->name << " as " << other->name << ": registered bases and the class disagree";
        }
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
