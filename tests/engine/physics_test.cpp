// Trigger contacts: begin-overlap delivered once per pair to both sides, after
// all pairs are gathered; the volume shapes; the broadphase against a
// brute-force search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registration.h"
#include "platform/physics.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::GameObject;
using Platform::Vector3;

std::vector<std::string> g_contacts;

// Records "receiver.tag<-other object" for every contact it hears of; may run
// one action on its first contact.
class ContactLog : public Platform::Component {
public:
    std::string tag;
    std::function<void(Platform::Collider&)> onFirst;
    int heard = 0;
    void OnTriggerEnter(Platform::Collider& other) override {
        g_contacts.push_back(tag + "<-" + other.GetGameObject().Name());
        if (heard++ == 0 && onFirst) onFirst(other);
    }
};

class DestroyOnUpdate : public Platform::Component {
public:
    GameObject* doomed = nullptr;
    void Update() override {
        if (doomed) Platform::Scenes::Destroy(*doomed);
        doomed = nullptr;
    }
};

class Thrower : public Platform::Component {
public:
    void OnTriggerEnter(Platform::Collider&) override { throw std::runtime_error("contact went wrong"); }
};

enum class Shape { Box, Sphere };

Platform::Collider& Volume(GameObject& o, Shape shape, bool trigger, float extent = 1.0f) {
    Platform::Collider* c;
    if (shape == Shape::Box) {
        auto& box = TestSupport::Attach<Platform::BoxCollider>(o);
        box.size = Vector3(extent);
        c = &box;
    } else {
        auto& sphere = TestSupport::Attach<Platform::SphereCollider>(o);
        sphere.radius = extent * 0.5f;
        c = &sphere;
    }
    c->isTrigger = trigger;
    return *c;
}

// An object at x with a unit volume and a ContactLog tagged with its name.
GameObject& Body(const char* name, float x, bool trigger, Shape shape = Shape::Box, bool active = true) {
    GameObject& o = TestSupport::Object(name, nullptr, active);
    o.GetTransform().SetLocalPosition({x, 0, 0});
    Volume(o, shape, trigger);
    TestSupport::Attach<ContactLog>(o).tag = name;
    return o;
}

class Contacts : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        Platform::Register<ContactLog>("ContactLog");
        Platform::Register<Thrower>("Thrower");
        Platform::Register<DestroyOnUpdate>("DestroyOnUpdate");
        g_contacts.clear();
    }
    void Frame() {
        g_contacts.clear();
        w.world.RunFrame();
    }
    void Move(const char* name, float x) { Platform::Scenes::Find(name)->GetTransform().SetLocalPosition({x, 0, 0}); }
    using Lines = std::vector<std::string>;
    TestSupport::World w;
};

TEST_F(Contacts, BeginIsDeliveredOnceToBothSidesWithTheOtherVolume) {
    w.Add("S", [](Engine::World&) {
        GameObject& a = Body("A", 0, true);
        TestSupport::Attach<ContactLog>(a).tag = "A2";  // every component of the object hears it
        Body("B", 0.5f, false);
        Body("Far", 5, true);
    });
    w.Load(0);
    // A is earlier in the hierarchy: all of A's components first, then B's.
    EXPECT_EQ(g_contacts, (Lines{"A<-B", "A2<-B", "B<-A"}));
    Frame();
    Frame();
    EXPECT_TRUE(g_contacts.empty()) << "still overlapping is no new contact";
    EXPECT_EQ(w.world.GetPhysics().OverlapCount(), 1u);
}

TEST_F(Contacts, TwoSolidVolumesAreNoContact) {
    w.Add("S", [](Engine::World&) {
        Body("A", 0, false);
        Body("B", 0.5f, false);
    });
    w.Load(0);
    EXPECT_TRUE(g_contacts.empty());
}

TEST_F(Contacts, SeparatingAndOverlappingAgainIsANewContact) {
    w.Add("S", [](Engine::World&) {
        Body("A", 0, true);
        Body("B", 0.5f, false);
    });
    w.Load(0);
    EXPECT_EQ(g_contacts.size(), 2u);
    Move("B", 3);
    Frame();
    EXPECT_TRUE(g_contacts.empty());
    Move("B", -0.9f);
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"A<-B", "B<-A"}));
}

TEST_F(Contacts, SwitchedOffVolumesAreLeftOutAndBeginAgainWhenBack) {
    w.Add("S", [](Engine::World&) {
        Body("A", 0, true);
        Body("Off", 0.2f, false, Shape::Box, false);
        Body("Disabled", 0.4f, false).GetComponent<Platform::BoxCollider>()->SetEnabled(false);
    });
    w.Load(0);
    EXPECT_TRUE(g_contacts.empty());
    Platform::Scenes::Find("Off")->SetActive(true);
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"A<-Off", "Off<-A"}));
    Platform::Scenes::Find("Disabled")->GetComponent<Platform::BoxCollider>()->SetEnabled(true);
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"A<-Disabled", "Disabled<-A"}));
    // Off and back on while overlapping: it left, so it begins again.
    Platform::Scenes::Find("Off")->SetActive(false);
    Frame();
    Platform::Scenes::Find("Off")->SetActive(true);
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"A<-Off", "Off<-A"}));
}

// A's first contact (with P) removes Q; the pair (A, Q) found in the same step
// is then skipped on both sides.
TEST_F(Contacts, APairWhoseVolumeWentAwayBeforeItsTurnIsSkipped) {
    struct Case {
        const char* name;
        void (*removeQ)(GameObject&);
    };
    const Case cases[] = {
        {"switched off", [](GameObject& q) { q.SetActive(false); }},
        {"collider disabled", [](GameObject& q) { q.GetComponent<Platform::BoxCollider>()->SetEnabled(false); }},
        {"destroyed", [](GameObject& q) { Platform::Scenes::Destroy(q); }},
        {"parent destroyed", [](GameObject& q) { Platform::Scenes::Destroy(*q.Parent()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_contacts.clear();
        auto removeQ = c.removeQ;
        w.Add(c.name, [removeQ](Engine::World&) {
            GameObject& a = Body("A", 0, true);
            Body("P", 0.5f, false);
            GameObject& holder = TestSupport::Object("Holder");
            GameObject& q = TestSupport::Object("Q", &holder);
            q.GetTransform().SetLocalPosition({-0.5f, 0, 0});
            Volume(q, Shape::Box, false);
            TestSupport::Attach<ContactLog>(q).tag = "Q";
            GameObject* target = &q;
            a.GetComponent<ContactLog>()->onFirst = [target, removeQ](Platform::Collider&) { removeQ(*target); };
        });
        w.Load(static_cast<int>(w.content.BuildList().size()) - 1);
        EXPECT_EQ(g_contacts, (Lines{"A<-P", "P<-A"}));
    }
}

TEST_F(Contacts, HooksRunAfterAllPairsAreGathered) {
    w.Add("S", [](Engine::World&) {
        GameObject& a = Body("A", 0, true);
        Body("P", 0.5f, false);
        Body("R", 10, false);
        // On its contact with P, A moves R onto itself and P away.
        a.GetComponent<ContactLog>()->onFirst = [](Platform::Collider&) {
            Platform::Scenes::Find("R")->GetTransform().SetLocalPosition({0.2f, 0, 0});
            Platform::Scenes::Find("P")->GetTransform().SetLocalPosition({10, 0, 0});
        };
    });
    w.Load(0);
    EXPECT_EQ(g_contacts, (Lines{"A<-P", "P<-A"})) << "P still hears of it; R's overlap counts from the next frame";
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"A<-R", "R<-A"}));
}

TEST_F(Contacts, AHookThatThrowsIsLoggedAndTheOthersStillHear) {
    Engine::LogCapture log;
    w.Add("S", [](Engine::World&) {
        GameObject& a = Body("A", 0, true);
        TestSupport::Attach<Thrower>(a);
        TestSupport::Attach<ContactLog>(a).tag = "A2";
        Body("B", 0.5f, false);
    });
    w.Load(0);
    EXPECT_EQ(g_contacts, (Lines{"A<-B", "A2<-B", "B<-A"}));
    EXPECT_TRUE(log.Contains("contact went wrong"));
    EXPECT_TRUE(log.Contains("OnTriggerEnter"));
}

TEST_F(Contacts, ANewcomerInTheSlotsOfADestroyedVolumeBeginsItsOwnContact) {
    w.Add("S", [](Engine::World&) {
        Body("A", 0, true);
        Body("B", 0.5f, false);
    });
    w.Load(0);
    GameObject& b = *Platform::Scenes::Find("B");
    std::uint32_t boxSlot = b.GetComponent<Platform::BoxCollider>()->Slot();
    // Destroyed after this frame's contacts, so the step never saw B leave.
    Platform::Scenes::Find("A")->AddComponent<DestroyOnUpdate>()->doomed = &b;
    Frame();
    // Slots are handed out again last-freed first: B's object, its log, its
    // box. Made in that order, C's box takes the slot of B's box.
    GameObject& c = Platform::Scenes::CreateObject("C");
    c.GetTransform().SetLocalPosition({0.5f, 0, 0});
    c.AddComponent<ContactLog>()->tag = "C";
    ASSERT_EQ(c.AddComponent<Platform::BoxCollider>()->Slot(), boxSlot);
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"A<-C", "C<-A"}));
}

TEST_F(Contacts, AReloadedSceneStartsWithNoRememberedPairs) {
    w.Add("S", [](Engine::World&) {
        Body("A", 0, true);
        Body("B", 0.5f, false);
    });
    w.Load(0);
    g_contacts.clear();
    w.Load(0);
    EXPECT_EQ(g_contacts, (Lines{"A<-B", "B<-A"}));
}

// The volumes are gathered again after a change that touches a volume or
// an object above one, and only then: a user interface shown or hidden
// leaves them be.
TEST_F(Contacts, OnlyChangesAboveOrOnAVolumeGatherTheVolumesAgain) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool gathers;
    };
    auto find = [](const char* path) { return Platform::Scenes::Find(path); };
    const Case cases[] = {
        {"a plain object hidden", [&] { find("Plain")->SetActive(false); }, false},
        {"a plain object's child hidden", [&] { find("Plain/Leaf")->SetActive(false); }, false},
        {"a plain object's log disabled", [&] { find("Plain")->GetComponent<ContactLog>()->SetEnabled(false); }, false},
        {"a plain object made and given a log",
         [&] { Platform::Scenes::CreateObject("New").AddComponent<ContactLog>(); }, false},
        {"a plain object destroyed", [&] { Platform::Scenes::Destroy(*find("Plain")); }, false},
        {"a plain object moved under another", [&] { find("Plain/Leaf")->SetParent(nullptr); }, false},
        {"a volume's log disabled", [&] { find("Holder/Vol")->GetComponent<ContactLog>()->SetEnabled(false); }, false},
        {"a volume hidden", [&] { find("Holder/Vol")->SetActive(false); }, true},
        {"a volume's holder hidden", [&] { find("Holder")->SetActive(false); }, true},
        {"a volume disabled", [&] { find("Holder/Vol")->GetComponent<Platform::BoxCollider>()->SetEnabled(false); },
         true},
        {"a volume's holder destroyed", [&] { Platform::Scenes::Destroy(*find("Holder")); }, true},
        {"a volume's holder moved under another", [&] { find("Holder")->SetParent(find("Plain")); }, true},
        {"a volume added", [&] { find("Plain/Leaf")->AddComponent<Platform::SphereCollider>(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::World world;
        world.Add("S", [](Engine::World&) {
            GameObject& holder = TestSupport::Object("Holder");
            GameObject& vol = TestSupport::Object("Vol", &holder);
            Volume(vol, Shape::Box, true);
            TestSupport::Attach<ContactLog>(vol);
            GameObject& plain = TestSupport::Object("Plain");
            TestSupport::Attach<ContactLog>(plain);
            TestSupport::Object("Leaf", &plain);
        });
        world.Load(0);
        std::uint64_t before = world.world.VolumeVersion();
        c.change();
        world.Frames(1);
        EXPECT_EQ(world.world.VolumeVersion() != before, c.gathers);
    }
}

// The shapes: each case checks Collider::Overlaps and the contact step, which
// has its own path for boxes and spheres.
TEST_F(Contacts, VolumeShapes) {
    struct Case {
        const char* name;
        Shape a;
        Shape b;
        Vector3 bAt;
        bool overlap;
        Vector3 aEuler{0, 0, 0};
        Vector3 aParentScale{1, 1, 1};
        Vector3 aCenter{0, 0, 0};
    };
    const Case cases[] = {
        {"spheres apart less than the radii", Shape::Sphere, Shape::Sphere, {0.99f, 0, 0}, true},
        {"spheres apart more than the radii", Shape::Sphere, Shape::Sphere, {1.01f, 0, 0}, false},
        {"spheres on a diagonal, boxes would touch", Shape::Sphere, Shape::Sphere, {0.72f, 0.72f, 0}, false},
        {"spheres on a diagonal, close", Shape::Sphere, Shape::Sphere, {0.7f, 0.7f, 0}, true},
        {"sphere at a box face", Shape::Box, Shape::Sphere, {0.99f, 0, 0}, true},
        {"sphere near a box corner", Shape::Box, Shape::Sphere, {0.85f, 0.85f, 0}, true},
        {"sphere off a box corner", Shape::Box, Shape::Sphere, {0.9f, 0.9f, 0}, false},
        {"sphere off a box corner, other order", Shape::Sphere, Shape::Box, {0.9f, 0.9f, 0}, false},
        {"boxes touching faces", Shape::Box, Shape::Box, {1.0f, 0, 0}, true},
        {"boxes apart", Shape::Box, Shape::Box, {1.01f, 0, 0}, false},
        {"box turned 45 degrees reaches further", Shape::Box, Shape::Box, {1.2f, 0, 0}, true, {0, 0, 45}},
        {"box turned 45 degrees, beyond", Shape::Box, Shape::Box, {1.25f, 0, 0}, false, {0, 0, 45}},
        {"sphere radius follows the largest scale", Shape::Sphere, Shape::Sphere, {0, 1.9f, 0}, true, {}, {1, 3, 1}},
        {"scaled sphere, beyond", Shape::Sphere, Shape::Sphere, {0, 2.1f, 0}, false, {}, {1, 3, 1}},
        {"box centre offset", Shape::Box, Shape::Box, {2.9f, 0, 0}, true, {}, {1, 1, 1}, {2, 0, 0}},
        {"box centre offset scaled by the parent",
         Shape::Box,
         Shape::Box,
         {4.9f, 0, 0},
         true,
         {},
         {2, 1, 1},
         {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Collider* a = nullptr;
        Platform::Collider* b = nullptr;
        w.Add(c.name, [&](Engine::World&) {
            GameObject& parent = TestSupport::Object("Parent");
            parent.GetTransform().SetLocalScale(c.aParentScale);
            GameObject& ao = TestSupport::Object("A", &parent);
            ao.GetTransform().SetLocalEulerAngles(c.aEuler);
            a = &Volume(ao, c.a, true);
            a->center = c.aCenter;
            TestSupport::Attach<ContactLog>(ao).tag = "A";
            GameObject& bo = TestSupport::Object("B");
            bo.GetTransform().SetLocalPosition(c.bAt);
            b = &Volume(bo, c.b, false);
        });
        g_contacts.clear();
        w.Load(static_cast<int>(w.content.BuildList().size()) - 1);
        EXPECT_EQ(a->Overlaps(*b), c.overlap);
        EXPECT_EQ(b->Overlaps(*a), c.overlap);
        EXPECT_EQ(g_contacts.size(), c.overlap ? 1u : 0u);
    }
}

TEST(ColliderBounds, FollowPositionRotationAndScale) {
    Engine::World world;
    GameObject& parent = world.NewObject("P", nullptr);
    parent.GetTransform().SetLocalScale({2, 2, 2});
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    GameObject& o = world.NewObject("O", &parent);
    o.GetTransform().SetLocalEulerAngles({0, 90, 0});
    auto& box = static_cast<Platform::BoxCollider&>(
        world.AttachComponent(o, std::make_unique<Platform::BoxCollider>(), nullptr));
    box.size = {1, 2, 4};
    box.center = {0, 0, 1};  // local +z turns to world +x
    Platform::Bounds b = box.WorldBounds();
    const float eps = 1e-4f;
    EXPECT_NEAR(b.min.x, 10 + 2 - 4, eps);  // centre at x 12, half depth 2 * 2 along x
    EXPECT_NEAR(b.max.x, 10 + 2 + 4, eps);
    EXPECT_NEAR(b.min.y, -2, eps);
    EXPECT_NEAR(b.max.z, 1, eps);
}

using Pairs = std::set<std::pair<int, int>>;

// Every overlapping pair of the volumes (by their index), found one by one.
Pairs BruteForcePairs(const std::vector<GameObject*>& objects) {
    std::vector<Platform::Collider*> colliders;
    std::vector<Platform::Bounds> bounds;
    for (GameObject* o : objects) {
        colliders.push_back(o->GetComponent<Platform::Collider>());
        bounds.push_back(colliders.back()->WorldBounds());
    }
    Pairs pairs;
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (std::size_t j = i + 1; j < objects.size(); ++j)
            if ((colliders[i]->isTrigger || colliders[j]->isTrigger) && bounds[i].Overlaps(bounds[j]) &&
                colliders[i]->Overlaps(*colliders[j]))
                pairs.insert({static_cast<int>(i), static_cast<int>(j)});
    return pairs;
}

// The pairs heard of in the last frame, from the logs of volumes named "V<index>".
Pairs HeardPairs() {
    Pairs pairs;
    for (const std::string& line : g_contacts) {
        auto arrow = line.find("<-");
        int receiver = std::stoi(line.substr(1, arrow - 1)), other = std::stoi(line.substr(arrow + 3));
        if (receiver < other) pairs.insert({receiver, other});
    }
    return pairs;
}

// After a frame: the contacts that began are exactly the pairs a brute-force
// search finds now that it did not find before, and the overlaps are all it
// finds. begun counts them; before becomes now.
void CheckBegunPairs(Engine::World& world, const std::vector<GameObject*>& objects, Pairs& before, int& begun,
                     int frame) {
    Pairs now = BruteForcePairs(objects);
    Pairs expected;
    for (const auto& p : now)
        if (!before.count(p)) expected.insert(p);
    ASSERT_EQ(HeardPairs(), expected) << "frame " << frame;
    ASSERT_EQ(world.GetPhysics().OverlapCount(), now.size()) << "frame " << frame;
    begun += static_cast<int>(expected.size());
    before = std::move(now);
}

// Volume "V<i>" at a random place, under parent or as a root.
GameObject& RandomVolume(int i, std::mt19937& rng, GameObject* parent = nullptr) {
    std::uniform_real_distribution<float> along(0, 60), across(-1.5f, 1.5f), size(0.3f, 1.6f);
    std::string name = "V" + std::to_string(i);
    GameObject& o = TestSupport::Object(name.c_str(), parent);
    o.GetTransform().SetLocalPosition({along(rng), across(rng), across(rng)});
    Volume(o, i % 3 == 0 ? Shape::Sphere : Shape::Box, i % 4 == 0, size(rng));
    TestSupport::Attach<ContactLog>(o).tag = name;
    return o;
}

// Volumes drifting on a random walk, first spread along x, then moved to lie
// along z so that the sweep changes axis: every frame the pairs that began
// must be exactly those a brute-force search finds.
TEST_F(Contacts, BroadphaseFindsWhatABruteForceSearchFinds) {
    constexpr int kCount = 240;
    std::vector<GameObject*> objects;
    w.Add("S", [&](Engine::World&) {
        std::mt19937 rng(11);
        for (int i = 0; i < kCount; ++i) objects.push_back(&RandomVolume(i, rng));
    });
    w.Load(0);
    auto before = BruteForcePairs(objects);
    EXPECT_EQ(HeardPairs(), before);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> step(-0.15f, 0.15f);
    int begun = 0;
    for (int frame = 0; frame < 120; ++frame) {
        for (int i = 0; i < kCount; ++i) {
            auto& t = objects[i]->GetTransform();
            Vector3 p = t.LocalPosition() + Vector3(step(rng), step(rng), step(rng));
            if (frame == 60) p = {p.y, p.z, p.x};  // the long side turns from x to z
            t.SetLocalPosition(p);
        }
        Frame();
        ASSERT_NO_FATAL_FAILURE(CheckBegunPairs(w.world, objects, before, begun, frame));
    }
    EXPECT_GT(begun, 50) << "the walk should make and break contacts";
    EXPECT_EQ(w.world.GetPhysics().SweepAxis(), 2);
    EXPECT_LT(w.world.GetPhysics().CandidateCount(), static_cast<std::size_t>(kCount * 10));
}

// Most volumes stay put; a few carriers (objects without a volume) move every
// frame with volumes below them, one of them a volume of a volume, and one
// long volume lies across the others. Only the moved volumes are looked at
// again, and still every frame the pairs that began are those a brute-force
// search finds.
TEST_F(Contacts, OnlyVolumesThatMovedThemselvesOrThroughAParentAreLookedAtAgain) {
    constexpr int kStill = 200;
    constexpr int kCarriers = 6;
    std::vector<GameObject*> objects;
    std::vector<GameObject*> carriers;
    w.Add("S", [&](Engine::World&) {
        std::mt19937 rng(3);
        for (int i = 0; i < kStill; ++i) objects.push_back(&RandomVolume(i, rng));
        GameObject& longOne = *objects[7];
        longOne.GetComponent<Platform::BoxCollider>()->size = {30, 0.5f, 0.5f};
        int next = kStill;
        for (int c = 0; c < kCarriers; ++c) {
            GameObject& carrier = TestSupport::Object(("Carrier" + std::to_string(c)).c_str());
            carrier.GetTransform().SetLocalPosition({static_cast<float>(c) * 10, 0, 0});
            carriers.push_back(&carrier);
            GameObject& child = RandomVolume(next++, rng, &carrier);
            objects.push_back(&child);
            objects.push_back(&RandomVolume(next++, rng, &child));
        }
    });
    w.Load(0);
    auto before = BruteForcePairs(objects);
    EXPECT_EQ(HeardPairs(), before);
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> step(-0.6f, 0.6f), turn(-20, 20);
    int begun = 0;
    for (int frame = 0; frame < 150; ++frame) {
        for (GameObject* carrier : carriers) {
            auto& t = carrier->GetTransform();
            t.SetLocalPosition(t.LocalPosition() + Vector3(step(rng), step(rng) * 0.2f, step(rng) * 0.2f));
            t.Rotate({0, turn(rng), 0});
        }
        Frame();
        ASSERT_NO_FATAL_FAILURE(CheckBegunPairs(w.world, objects, before, begun, frame));
        // The moved volumes and their neighbours, not every volume.
        ASSERT_LT(w.world.GetPhysics().CandidateCount(), static_cast<std::size_t>(kStill)) << "frame " << frame;
    }
    EXPECT_GT(begun, 10) << "the carriers should make and break contacts";
}

// A volume moved only through its parent begins its contact with a volume
// that never moves, ends it and begins it again.
TEST_F(Contacts, AVolumeMovedThroughItsParentBeginsItsContacts) {
    w.Add("S", [](Engine::World&) {
        Body("Still", 5, true);
        GameObject& carrier = TestSupport::Object("Carrier");
        GameObject& rider = TestSupport::Object("Rider", &carrier);
        Volume(rider, Shape::Sphere, false);
        TestSupport::Attach<ContactLog>(rider).tag = "Rider";
    });
    w.Load(0);
    EXPECT_TRUE(g_contacts.empty());
    auto& carrier = Platform::Scenes::Find("Carrier")->GetTransform();
    carrier.SetLocalPosition({4.8f, 0, 0});
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"Still<-Rider", "Rider<-Still"}));
    carrier.SetLocalPosition({20, 0, 0});
    Frame();
    EXPECT_TRUE(g_contacts.empty());
    EXPECT_EQ(w.world.GetPhysics().OverlapCount(), 0u);
    // Turned about a point off its centre, the rider swings back onto the still volume.
    carrier.SetLocalPosition({0, 0, 0});
    Platform::Scenes::Find("Carrier/Rider")->GetTransform().SetLocalPosition({0, 0, 5});
    Frame();
    EXPECT_TRUE(g_contacts.empty());
    carrier.SetLocalEulerAngles({0, 90, 0});
    Frame();
    EXPECT_EQ(g_contacts, (Lines{"Still<-Rider", "Rider<-Still"}));
}

// One scripted run of switches, moves and changes of the hierarchy over a
// scene of volumes: what each frame delivers, with the overlaps left.
std::vector<std::string> RunSwitchScript(bool listEverySwitch, std::size_t& listings) {
    constexpr int kVolumes = 48;
    TestSupport::World world;
    std::vector<GameObject*> objects;  // holders and volumes, in the order made
    world.Add("S", [&](Engine::World&) {
        std::mt19937 rng(17);
        for (int h = 0; h < 4; ++h) {
            GameObject& holder = TestSupport::Object(("H" + std::to_string(h)).c_str(), nullptr, h != 3);
            objects.push_back(&holder);
        }
        for (int i = 0; i < kVolumes; ++i) {
            // Some under a holder, some under another volume, some roots.
            GameObject* parent = i % 3 == 0   ? objects[static_cast<std::size_t>(i % 4)]
                                 : i % 5 == 0 ? objects.back()
                                              : nullptr;
            GameObject& o = RandomVolume(i, rng, parent);
            // Closer together than RandomVolume places them, for more contacts.
            Vector3 p = o.GetTransform().LocalPosition();
            o.GetTransform().SetLocalPosition({p.x * 0.2f, p.y, p.z});
            if (i % 7 == 0) Volume(o, Shape::Sphere, true, 0.8f).SetEnabled(i % 2 == 0);
            if (i % 11 == 0) o.SetActive(false);
            objects.push_back(&o);
        }
    });
    world.Load(0);
    world.world.GetPhysics().SetListEverySwitch(listEverySwitch);
    std::vector<std::string> log;
    std::mt19937 rng(23);
    auto pick = [&] { return objects[std::uniform_int_distribution<std::size_t>(0, objects.size() - 1)(rng)]; };
    std::uniform_real_distribution<float> step(-0.8f, 0.8f);
    for (int frame = 0; frame < 200; ++frame) {
        for (int n = 0; n < 3; ++n) {
            GameObject* o = pick();
            o->SetActive(!o->ActiveSelf());
            for (const auto& c : pick()->Components())
                if (auto* volume = dynamic_cast<Platform::Collider*>(c.get())) {
                    volume->SetEnabled(!volume->Enabled());
                    break;
                }
            auto& t = pick()->GetTransform();
            // One draw after the other: the order of a call's arguments is
            // the compiler's.
            float dx = step(rng);
            float dy = step(rng) * 0.3f;
            t.SetLocalPosition(t.LocalPosition() + Vector3(dx, dy, 0));
        }
        // Now and then the layout changes too: a volume made, one destroyed,
        // one moved under another object.
        if (frame % 40 == 10) pick()->AddComponent<Platform::SphereCollider>()->isTrigger = true;
        if (frame % 40 == 20) {
            GameObject* doomed = objects[static_cast<std::size_t>(4 + frame % 30)];
            Platform::Scenes::Destroy(*doomed);
            // Its descendants go with it.
            objects.erase(std::remove_if(objects.begin(), objects.end(),
                                         [&](GameObject* x) {
                                             for (GameObject* p = x; p; p = p->Parent())
                                                 if (p == doomed) return true;
                                             return false;
                                         }),
                          objects.end());
        }
        if (frame % 40 == 30) pick()->SetParent(objects[static_cast<std::size_t>(frame % 4)]);
        g_contacts.clear();
        world.world.RunFrame();
        log.push_back("frame " + std::to_string(frame) + ", overlaps " +
                      std::to_string(world.world.GetPhysics().OverlapCount()));
        log.insert(log.end(), g_contacts.begin(), g_contacts.end());
    }
    listings = world.world.GetPhysics().ListingCount();
    return log;
}

// Volumes switched on and off join and leave the list in their places
// without a new listing; what is delivered, and in which order, is what
// listing every volume again at each switch delivers.
TEST_F(Contacts, SwitchesUpdateTheListAsListingEveryVolumeAgainWould) {
    std::size_t listings = 0, referenceListings = 0;
    std::vector<std::string> updated = RunSwitchScript(false, listings);
    std::vector<std::string> listed = RunSwitchScript(true, referenceListings);
    ASSERT_EQ(updated.size(), listed.size());
    for (std::size_t i = 0; i < updated.size(); ++i) ASSERT_EQ(updated[i], listed[i]) << "line " << i;
    EXPECT_GT(std::count_if(listed.begin(), listed.end(), [](const std::string& l) { return l[0] == 'V'; }), 30)
        << "the script should make contacts";
    // The load, and the frames after a volume was made, destroyed or moved
    // under another object.
    EXPECT_LE(listings, 16u);
    EXPECT_GT(referenceListings, 150u);
}

}  // namespace
