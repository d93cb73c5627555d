// Firing and waiting on the per-frame path must not reach the heap once the
// payload's list and the routine frames exist.
#include <gtest/gtest.h>

#include "composition/SignalBus.h"
#include "composition/WaitSystem.h"
#include "composition/registration.h"
#include "tests/support/CountingNew.h"
#include "tests/support/TestScene.h"

TP_DEFINE_COUNTING_NEW

namespace {

struct Hit {
    int strength;
};
// Several fields: carried to the handlers another way than one field.
struct Finish {
    bool win;
    int points;
    bool show;
};
struct Target {
    int sum = 0;
    void OnHit(Hit h) { sum += h.strength; }
    void OnFinish(Finish f) { sum += f.points; }
};

TEST(Allocation, FireDoesNotAllocateOnceTheListExists) {
    Template::Scripts::Signal::SignalBus bus;
    Target a, b;
    bus.Sub(&a, &Target::OnHit).Sub(&b, &Target::OnHit).Sub(&a, &Target::OnFinish).Sub(&b, &Target::OnFinish);
    bus.Fire(Hit{1}).Fire(Finish{true, 1, true});
    TestSupport::CountAllocations count;
    for (int i = 0; i < 1000; ++i) bus.Fire(Hit{i}).Fire(Finish{i % 2 == 0, i, true});
    EXPECT_EQ(count.Count(), 0);
    EXPECT_EQ(a.sum, b.sum);
}

// Clear keeps the emptied lists, so a subscription that lives for a few
// signals costs no allocation once its type has been used.
TEST(Allocation, SubscribeFireClearDoesNotAllocateOnceWarm) {
    Template::Scripts::Signal::SignalBus bus;
    Target a;
    bus.Sub(&a, &Target::OnHit).Fire(Hit{1}).Clear();
    TestSupport::CountAllocations count;
    for (int i = 0; i < 100; ++i) bus.Sub(&a, &Target::OnHit).Fire(Hit{1}).Clear();
    EXPECT_EQ(count.Count(), 0);
    EXPECT_EQ(a.sum, 101);
}

TEST(Allocation, FramesWithWaitsDoNotAllocateOnceWarm) {
    Template::RegisterCompositionKinds();
    TestSupport::World w;
    Template::Scripts::Utils::WaitSystem* wait = nullptr;
    w.Add("S", [&](Engine::World&) {
        wait = &TestSupport::Attach<Template::Scripts::Utils::WaitSystem>(TestSupport::Object("System"));
    });
    w.Load(0);
    int ran = 0;
    auto cycle = [&] {
        for (int i = 0; i < 8; ++i) wait->WaitRoutine(0.05f, [&ran] { ++ran; });
        w.Frames(10);
    };
    cycle();  // warms the routine frame pool and the routine list
    TestSupport::CountAllocations count;
    cycle();
    EXPECT_EQ(count.Count(), 0);
    EXPECT_EQ(ran, 16);
}

}  // namespace
