// Process-wide pools: order, the calls each object receives, keys compared
// by identity, the missing action, and pooled scene objects that died.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "services/Pool.h"
#include "services/PoolWithSO.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::Pools::IPoolObject;
using Template::Scripts::Pools::Pool;
using Template::Scripts::Pools::PoolWithSO;

// All items write to this one list, so it records the order of calls across objects. Tests empty
// it midway when only the later calls matter.
std::vector<std::string> g_calls;

struct Item : IPoolObject {
    explicit Item(std::string n) : name(std::move(n)) {}
    std::string name;
    void OnEnterPool() override { g_calls.push_back("enter " + name); }
    void OnExitPool() override { g_calls.push_back("exit " + name); }
};

// A key with contents, to show that equal contents do not make equal keys.
struct Key {
    int value;
};

using Items = Pool<Item>;
using Keyed = PoolWithSO<Key, Item>;

// The pools are static and outlive a test, while the items they point to are members of this
// fixture. Clearing on the way in gives a known start.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Items::ForceClearAll();
        Keyed::ForceClearAll();
        g_calls.clear();
    }
    // Clearing on the way out keeps the pools from holding pointers to the items after the fixture
    // is destroyed.
    void TearDown() override { SetUp(); }
    Item a{"A"}, b{"B"}, fresh{"new"};
    int made = 0;
    // The count tells whether a pool asked the factory or answered from what it held.
    Item* Make() {
        ++made;
        return &fresh;
    }
};

TEST_F(PoolTest, EmptyPoolHandsOutTheFactorysObjectUntouched) {
    EXPECT_EQ(Items::GetFromPool([&] { return Make(); }), &fresh);
    EXPECT_EQ(made, 1);
    // The object never entered the pool, so it gets no exit call either.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(PoolTest, FirstInFirstOut) {
    Items::SetInPool(&a);
    Items::SetInPool(&b);
    EXPECT_EQ(Items::GetFromPool([&] { return Make(); }), &a);
    EXPECT_EQ(Items::GetFromPool([&] { return Make(); }), &b);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter A", "enter B", "exit A", "exit B"}));
}

TEST_F(PoolTest, PoolingTwiceTellsTwiceButKeepsOne) {
    Items::SetInPool(&a);
    // The second call still runs OnEnterPool but adds no second entry. That is why the second
    // request below goes to the factory, and its object gets no exit call.
    Items::SetInPool(&a);
    EXPECT_EQ(Items::GetFromPool([&] { return Make(); }), &a);
    EXPECT_EQ(Items::GetFromPool([&] { return Make(); }), &fresh);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter A", "enter A", "exit A"}));
}

TEST_F(PoolTest, ForceClearAllDropsWithoutTelling) {
    Key key{1};
    Items::SetInPool(&a);
    Keyed::SetInPool(&key, &b);
    // The enter calls from filling the pools are dropped, so anything left in the list would come
    // from the clearing itself.
    g_calls.clear();
    Items::ForceClearAll();
    Keyed::ForceClearAll();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(Keyed::Records().empty());
    EXPECT_EQ(Items::GetFromPool([&] { return Make(); }), &fresh);
}

TEST_F(PoolTest, KeysAreComparedByIdentityAndKeepTheirFirstUseOrder) {
    Key first{1}, twin{1};
    // The twin goes in first and so must hold record 0, although both keys contain 1. Comparing by
    // value would merge them into one record.
    Keyed::SetInPool(&twin, &b);
    Keyed::SetInPool(&first, &a);
    ASSERT_EQ(Keyed::Records().size(), 2u);
    EXPECT_EQ(Keyed::Records()[0].Id.Get(), &twin);
    EXPECT_EQ(Keyed::GetFromPool(&first, [] {}), &a);
    EXPECT_EQ(Keyed::GetFromPool(&twin, [] {}), &b);
}

TEST_F(PoolTest, MissingActionPoolsUnderTheKeyAndThatObjectComesOut) {
    struct Case {
        const char* what;
        bool keyKnown;  // a record with an empty list exists already
    };
    for (Case c : {Case{"new key", false}, Case{"known key, empty list", true}}) {
        // The static pools would otherwise carry the record of the previous case, whose key was a
        // local that is gone by now.
        SetUp();
        Key key{7};
        if (c.keyKnown) {
            Keyed::SetInPool(&key, &a);
            // Taking the object out again empties the list but leaves the record, which is the
            // state this case needs.
            Keyed::GetFromPool(&key, [] {});
            g_calls.clear();
        }
        int runs = 0;
        Item* got = Keyed::GetFromPool(&key, [&] {
            ++runs;
            // The action returns nothing; it delivers by pooling under the same key. GetFromPool
            // then looks again, so the object gets both an enter and an exit call.
            Keyed::SetInPool(&key, &fresh);
        });
        EXPECT_EQ(got, &fresh) << c.what;
        EXPECT_EQ(runs, 1) << c.what;
        EXPECT_EQ(g_calls, (std::vector<std::string>{"enter new", "exit new"})) << c.what;
    }
}

TEST_F(PoolTest, MissingActionThatLeavesNothingGivesNothingAndAnError) {
    struct Case {
        const char* what;
        bool keyKnown;
        int action;  // 0 pools nothing, 1 pools under another key, 2 clears the pool
    };
    const Case cases[] = {
        {"new key, nothing pooled", false, 0},
        {"new key, pooled elsewhere", false, 1},
        {"known key, nothing pooled", true, 0},
        {"known key, pool cleared", true, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        Key key{1}, other{2};
        if (c.keyKnown) {
            Keyed::SetInPool(&key, &a);
            Keyed::GetFromPool(&key, [] {});
        }
        // The capture opens after the preparation, so the single error counted belongs to the call
        // under test.
        Engine::LogCapture log;
        Item* got = Keyed::GetFromPool(&key, [&] {
            if (c.action == 1) Keyed::SetInPool(&other, &b);
            // This removes the very record the request started from, so the lookup after the
            // action cannot rely on what it found before.
            if (c.action == 2) Keyed::ForceClearAll();
        });
        EXPECT_EQ(got, nullptr) << c.what;
        EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1) << c.what;
        EXPECT_TRUE(log.Contains("Key")) << c.what << ": the error names the key type";
    }
}

// A pooled scene object that dies with its scene.
struct PooledSaw : Platform::Component, IPoolObject {
    // Being pooled switches the object off but leaves it in its scene, so it is destroyed when
    // that scene goes.
    void OnEnterPool() override { GetGameObject().SetActive(false); }
    void OnExitPool() override { GetGameObject().SetActive(true); }
};

TEST_F(PoolTest, ObjectsThatDiedWithTheirSceneAreNeverHandedOut) {
    TestSupport::World w;
    PooledSaw* saw = nullptr;
    w.Add("Level", [&](Engine::World&) { saw = &TestSupport::Attach<PooledSaw>(TestSupport::Object("Saw")); });
    w.Add("Next", [](Engine::World&) { TestSupport::Object("Empty"); });
    w.Load(0);
    Key key{1};
    Pool<PooledSaw>::SetInPool(saw);
    PoolWithSO<Key, PooledSaw>::SetInPool(&key, saw);
    // Loading the next scene destroys the saw while both pools still list it.
    w.Load(1);

    int made = 0;
    // The factory's null is passed straight on, so the result alone would not show that it was
    // asked; the counter does.
    EXPECT_EQ(Pool<PooledSaw>::GetFromPool([&]() -> PooledSaw* {
                  ++made;
                  return nullptr;
              }),
              nullptr);
    EXPECT_EQ(made, 1) << "the dead object is passed over and the factory asked";
    Engine::LogCapture log;
    // A dead entry counts as none: the empty action runs, nothing is found, and the result is null
    // with one error.
    EXPECT_EQ((PoolWithSO<Key, PooledSaw>::GetFromPool(&key, [] {})), nullptr);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    // These are pools of another type with their own static storage, which TearDown does not
    // reach, and one of them refers to a local key.
    Pool<PooledSaw>::ForceClearAll();
    PoolWithSO<Key, PooledSaw>::ForceClearAll();
}

}  // namespace
