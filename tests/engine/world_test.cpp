// The frame loop: hook order, activation, liveness, missing references,
// routines and deferred scene loads.
#include <cstring>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/rendering.h"
#include "tests/support/TestScene.h"
#include "tests/support/UsesMissing.h"

namespace {

// The call log shared by the components below. SetUp empties it for each test, and tests empty it
// again to look at one frame or one call alone.
std::vector<std::string> g_calls;

// Writes one entry for each hook called on it, such as "a1.Start", so the log gives the order
// between hooks and between components. The tag is read when a hook runs, so it has to be set
// before the scene wakes.
class Recorder : public Platform::Component {
public:
    std::string tag;
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

using TestSupport::UsesMissing;

// The routine notes the frame number at its start, after a wait of one frame and after a wait of
// 0.1 s, so the length of frames tells how far one run has come: 1, 2 or 3 entries.
class Blinker : public Platform::Component {
public:
    std::vector<long> frames;
    Platform::RoutineHandle handle;
    void Start() override { handle = StartRoutine(Run()); }
    Platform::Routine Run() {
        frames.push_back(Platform::Time::FrameCount());
        co_await Platform::WaitForFrame{};
        frames.push_back(Platform::Time::FrameCount());
        co_await Platform::WaitForSeconds{0.1f};
        frames.push_back(Platform::Time::FrameCount());
    }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        Platform::Register<Recorder>("Recorder");
        Platform::Register<UsesMissing>("UsesMissing");
        Platform::Register<Blinker>("Blinker");
        Platform::Register<Platform::ParticleSystem>("ParticleSystem");
    }
    TestSupport::World w;
};

Recorder& Rec(Platform::GameObject& o, const char* tag) {
    auto& r = TestSupport::Attach<Recorder>(o);
    r.tag = tag;
    return r;
}

TEST_F(WorldTest, CreationHooksOfTheWholeSceneRunBeforeAnyFirstFrameHook) {
    w.Add("S", [](Engine::World&) {
        auto& a = TestSupport::Object("A");
        Rec(a, "a1");
        Rec(TestSupport::Object("Child", &a), "c");
        Rec(a, "a2");  // after the child was created, still before it in hook order
        Rec(TestSupport::Object("B"), "b");
        Rec(TestSupport::Object("Off", nullptr, false), "off");
    });
    // Load also runs the scene's first frame, so Start, Update and LateUpdate are in the log
    // without a call to Frames.
    w.Load(0);
    // Awake and OnEnable come as a pair for each component, while Start, Update and LateUpdate
    // each go through all components before the next hook begins. Components of one object stay
    // together, the parent's before the child's, and the inactive object leaves no entry.
    std::vector<std::string> expected = {
        "a1.Awake",   "a1.OnEnable", "a2.Awake",      "a2.OnEnable",   "c.Awake",      "c.OnEnable",  "b.Awake",
        "b.OnEnable", "a1.Start",    "a2.Start",      "c.Start",       "b.Start",      "a1.Update",   "a2.Update",
        "c.Update",   "b.Update",    "a1.LateUpdate", "a2.LateUpdate", "c.LateUpdate", "b.LateUpdate"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(WorldTest, ObjectActivatedLaterWakesThenStartsOnTheNextFrame) {
    w.Add("S", [](Engine::World&) { Rec(TestSupport::Object("Off", nullptr, false), "off"); });
    w.Load(0);
    EXPECT_TRUE(g_calls.empty());
    // Awake and OnEnable run inside SetActive itself; Start is held back to the next frame, where
    // it comes before the first Update.
    Platform::Scenes::Find("Off")->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
    g_calls.clear();
    w.Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"off.Start", "off.Update", "off.LateUpdate"}));
    g_calls.clear();
    Platform::Scenes::Find("Off")->SetActive(false);
    w.Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"off.OnDisable"}));
}

TEST_F(WorldTest, SceneLoadIsAppliedAtTheNextFrameAndReferencesToTheOldSceneDie) {
    int second = 0;
    w.Add("First", [](Engine::World&) { Rec(TestSupport::Object("A"), "a"); });
    second = w.Add("Second", [](Engine::World&) { Rec(TestSupport::Object("B"), "b"); });
    w.Load(0);
    Platform::Ref<Recorder> old(Platform::Scenes::Find("A")->GetComponent<Recorder>());
    ASSERT_TRUE(old);
    Platform::Scenes::Load(second);
    EXPECT_TRUE(old) << "the load waits for the end of the frame";
    // Emptied after the request, so the first entries are those of the switch itself: the old
    // scene is disabled and destroyed before the new one wakes.
    g_calls.clear();
    w.Frames(1);
    EXPECT_FALSE(old);
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(Platform::Scenes::ActiveIndex(), second);
    EXPECT_EQ(g_calls.front(), "a.OnDisable");
    EXPECT_EQ(g_calls[1], "a.OnDestroy");
    EXPECT_EQ(g_calls[2], "b.Awake");
    EXPECT_THROW(static_cast<void>(old->tag), Platform::MissingReferenceError);
}

TEST_F(WorldTest, MissingReferenceIsLoggedOncePerUseAndTheFrameGoesOn) {
    UsesMissing* user = nullptr;
    w.Add("S", [&](Engine::World&) {
        user = &TestSupport::Attach<UsesMissing>(TestSupport::Object("Tube"));
        Rec(TestSupport::Object("After"), "after");
    });
    // Has to exist before the load, because the first frame, in which the missing reference is
    // used, runs inside it.
    Engine::LogCapture log;
    w.Load(0);
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 1);
    const std::string& line = log.Lines()[0].text;
    EXPECT_NE(line.find("'stream'"), std::string::npos) << line;
    EXPECT_NE(line.find("UsesMissing"), std::string::npos) << line;
    EXPECT_NE(line.find("'Tube'"), std::string::npos) << line;
    EXPECT_EQ(user->updates, 1);
    // The error does not cost the other components their turn: the one created after the failing
    // one still gets its Update.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "after.Update"), g_calls.end());
}

TEST_F(WorldTest, RoutineRunsToItsFirstWaitAtOnceAndResumesOnLaterFrames) {
    Blinker* b = nullptr;
    w.Add("S", [&](Engine::World&) { b = &TestSupport::Attach<Blinker>(TestSupport::Object("B")); });
    w.Load(0);  // frame 1: Start runs the routine up to its first wait
    ASSERT_EQ(b->frames, std::vector<long>{1});
    w.Frames(1);
    EXPECT_EQ(b->frames, (std::vector<long>{1, 2}));
    w.Frames(5);  // 0.1 s at 60 frames per second elapses 6 frames after frame 2
    EXPECT_EQ(b->frames.size(), 2u);
    // Five frames make 5/60 s, about 0.083, which is short of 0.1; the sixth completes it, so the
    // last entry is 2 + 6 = 8.
    w.Frames(1);
    EXPECT_EQ(b->frames, (std::vector<long>{1, 2, 8}));
    EXPECT_EQ(w.world.PendingRoutineCount(), 0u);
}

TEST_F(WorldTest, RoutinesAreDroppedWhenTheirObjectIsDeactivatedOrStopped) {
    Blinker* b = nullptr;
    w.Add("S", [&](Engine::World&) { b = &TestSupport::Attach<Blinker>(TestSupport::Object("B")); });
    w.Load(0);
    // The routine is in its one-frame wait here, so without the deactivation the next frame would
    // add a second entry.
    b->GetGameObject().SetActive(false);
    w.Frames(10);
    EXPECT_EQ(b->frames.size(), 1u);
    b->GetGameObject().SetActive(true);
    // StartRoutine runs up to the first wait at once, which adds the second entry; stopping it
    // must hold back the rest. The total of 2 also shows that switching the object on again did
    // not run Start a second time.
    auto h = b->StartRoutine(b->Run());
    b->StopRoutine(h);
    w.Frames(10);
    EXPECT_EQ(b->frames.size(), 2u);
}

TEST_F(WorldTest, TimeScaleZeroFreezesTimedWaitsButNotFrameWaits) {
    Blinker* b = nullptr;
    w.Add("S", [&](Engine::World&) { b = &TestSupport::Attach<Blinker>(TestSupport::Object("B")); });
    w.Load(0);
    Platform::Time::SetTimeScale(0);
    // The frame wait ends as usual and adds the second entry. The 0.1 s wait then begins, but
    // frames at scale 0 bring it no nearer its end, so it still needs its full six frames at scale
    // 1.
    w.Frames(30);
    EXPECT_EQ(b->frames.size(), 2u);
    Platform::Time::SetTimeScale(1);
    w.Frames(6);
    EXPECT_EQ(b->frames.size(), 3u);
}

TEST_F(WorldTest, DestroyedObjectGoesAtTheEndOfTheFrame) {
    w.Add("S", [](Engine::World&) { Rec(TestSupport::Object("A"), "a"); });
    w.Load(0);
    Platform::GameObject* a = Platform::Scenes::Find("A");
    Platform::Ref<Platform::GameObject> ref(a);
    g_calls.clear();
    // Destroy leaves the object alive until the frame has run. After that the plain pointer
    // dangles, so the checks go through the Ref and a new search by name.
    Platform::Scenes::Destroy(*a);
    EXPECT_TRUE(ref);
    w.Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Platform::Scenes::Find("A"), nullptr);
    EXPECT_EQ(g_calls.back(), "a.OnDestroy");
}

// Has work while `work` is above 0: each Update does one unit (recorded) and,
// with none left, leaves the Update calls until Give wakes it.
class Idler : public Platform::Component {
public:
    int work = 0;
    // May be called while the component is idle, still in the calls, or on its way out of them.
    // The unit is added before the wake, so the next Update finds it.
    void Give() {
        ++work;
        Engine::World::Current().WakeUpdate(*this);
    }
    void Update() override {
        // Only a turn with work is logged, so the test compares the work done and not the calls
        // made.
        if (work > 0) {
            --work;
            g_calls.push_back("b");
        }
        // With no work at the start this goes idle in frame 1. With units left it stays in the
        // calls and does the next one in the following frame.
        if (work == 0) Engine::World::Current().IdleUpdate(*this);
    }
};

// Records its Update and gives the idler work in the frames listed.
class Giver : public Platform::Component {
public:
    std::string tag;
    Idler* to = nullptr;
    std::vector<long> frames;
    void Update() override {
        g_calls.push_back(tag);
        // Does not stop at a match: a frame listed twice, as in {3, 3}, gives two units.
        for (long f : frames)
            if (f == Platform::Time::FrameCount()) to->Give();
    }
};

// An idle component comes back in its own place in the order: given work by
// a component before it, it works in that frame; by one after it (or after
// the Update calls), in the next; whatever the path back (its entry not yet
// gone, or gone), exactly as if it had been called every frame.
TEST_F(WorldTest, AnIdleComponentWokenRunsInItsOwnPlaceInTheOrder) {
    Platform::Register<Idler>("Idler");
    Platform::Register<Giver>("Giver");
    struct Case {
        const char* what;
        std::vector<long> before, after;  // frames in which a, then c, give work
        long outside;                     // between frames, before this one (0: none)
        long destroy;                     // the idler destroyed before this frame (0: never)
        std::vector<std::string> frames;  // Update calls of frames 2 to 5
    };
    // Work given by a in frame 3 is done in frame 3, as b's turn is still to come; given by c it
    // waits for frame 4. From both sides, b does one unit in frame 3, goes idle, and is woken by c
    // for frame 4. With {3, 3} it does one unit and stays for the other. Destroyed before frame 3
    // it still works in it, because destruction waits for the end of the frame.
    const Case cases[] = {
        {"from before it", {3}, {}, 0, 0, {"a c", "a b c", "a c", "a c"}},
        {"from after it", {}, {3}, 0, 0, {"a c", "a c", "a b c", "a c"}},
        {"in the frame it went idle", {}, {1}, 0, 0, {"a b c", "a c", "a c", "a c"}},
        {"the frame after it went idle, and again", {2, 3}, {}, 0, 0, {"a b c", "a b c", "a c", "a c"}},
        {"from both sides in one frame", {3}, {3}, 0, 0, {"a c", "a b c", "a b c", "a c"}},
        {"twice before it in one frame", {3, 3}, {}, 0, 0, {"a c", "a b c", "a b c", "a c"}},
        {"between frames", {}, {}, 3, 0, {"a c", "a b c", "a c", "a c"}},
        {"and destroyed in that frame", {3}, {}, 0, 3, {"a c", "a b c", "a c", "a c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world of its own for each case, in place of the fixture's, so that the frame count
        // starts over and Load runs frame 1.
        TestSupport::World world;
        Idler* idler = nullptr;
        world.Add("S", [&](Engine::World&) {
            // A, B and C are attached in the order their Updates run: a before the idler, c after
            // it.
            auto& a = TestSupport::Attach<Giver>(TestSupport::Object("A"));
            idler = &TestSupport::Attach<Idler>(TestSupport::Object("B"));
            auto& after = TestSupport::Attach<Giver>(TestSupport::Object("C"));
            a.tag = "a";
            after.tag = "c";
            a.to = after.to = idler;
            a.frames = c.before;
            after.frames = c.after;
        });
        world.Load(0);
        std::vector<std::string> frames;
        for (long frame = 2; frame <= 5; ++frame) {
            if (frame == c.outside) idler->Give();
            if (frame == c.destroy) Platform::Scenes::Destroy(*Platform::Scenes::Find("B"));
            g_calls.clear();
            world.Frames(1);
            std::string line;
            for (const std::string& call : g_calls) line += (line.empty() ? "" : " ") + call;
            frames.push_back(line);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// A system that plays no more leaves the Update calls; played again by a
// component before it, its time counts from that very frame.
TEST_F(WorldTest, AStoppedParticleSystemPlayedAgainCountsItsTimeAsBefore) {
    // Plays its systems in one given frame. It stands between the two systems in update order, so
    // in that frame the first has had its turn and the second has not.
    struct Player : Platform::Component {
        std::vector<Platform::ParticleSystem*> systems;
        long at = 0;
        void Update() override {
            if (Platform::Time::FrameCount() == at)
                for (auto* p : systems) p->Play(false);
        }
    };
    Platform::Register<Player>("Player");
    Platform::ParticleSystem *first = nullptr, *second = nullptr;
    w.Add("S", [&](Engine::World&) {
        first = &TestSupport::Attach<Platform::ParticleSystem>(TestSupport::Object("First"));
        auto& player = TestSupport::Attach<Player>(TestSupport::Object("Player"));
        second = &TestSupport::Attach<Platform::ParticleSystem>(TestSupport::Object("Second"));
        // At 60 frames per second two frames make 0.033 s and three 0.05 s, so a system of 0.04 s
        // ends in its third frame.
        first->duration = second->duration = 0.04f;
        player.systems = {first, second};
        player.at = 10;
    });
    w.Load(0);
    w.Frames(8);
    EXPECT_FALSE(first->IsPlaying() || second->IsPlaying());
    w.Frames(1);
    const float dt = Platform::Time::DeltaTime();
    // This is frame 10. The first system's turn had passed when it was played, so it counts from
    // frame 11; the second was still to come and counts frame 10 itself.
    EXPECT_FLOAT_EQ(first->PlayedFor(), 0);
    EXPECT_FLOAT_EQ(second->PlayedFor(), dt);
    w.Frames(2);
    EXPECT_FLOAT_EQ(first->PlayedFor(), 2 * dt);
    EXPECT_FLOAT_EQ(second->PlayedFor(), 3 * dt);
    EXPECT_FALSE(second->IsPlaying()) << "0.04 s ends in the third frame";
    EXPECT_TRUE(first->IsPlaying());
    w.Frames(1);
    EXPECT_FALSE(first->IsPlaying());
}

TEST(Transform, WorldPositionFollowsParentsAndForwardIsPlusZ) {
    Engine::World world;
    auto& parent = world.NewObject("P", nullptr);
    auto& child = world.NewObject("C", &parent);
    parent.GetTransform().SetLocalPosition({1, 2, 3});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    // Turned by 90 degrees about y, the parent's forward is +x, so one unit ahead of (1, 2, 3) is
    // (2, 2, 3).
    child.GetTransform().SetLocalPosition({0, 0, 1});
    Platform::Vector3 p = child.GetTransform().Position();
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 3, 1e-5);
    child.GetTransform().SetPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(child.GetTransform().Position()), 0, 1e-5);
    Platform::Vector3 f = parent.GetTransform().Forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(parent.GetTransform().LocalEulerAngles().y, 90, 1e-3);
}

// A rotation read before the placement is worked out again is the one the
// placement then holds, bit for bit, with changes pending above it too.
TEST(Transform, RotationReadBeforeThePlacementIsTheOneItThenHolds) {
    Engine::World world;
    auto& root = world.NewObject("R", nullptr);
    auto& parent = world.NewObject("P", &root);
    auto& child = world.NewObject("C", &parent);
    auto& other = world.NewObject("Q", nullptr);
    for (int step = 0; step < 3; ++step) {
        float a = 17.3f * static_cast<float>(step + 1);
        // These leave changes pending above the child, so its world rotation has to be found while
        // the placements over it are out of date. Later steps do the same on placements that the
        // step before has read.
        root.GetTransform().SetLocalEulerAngles({a, 0, 11});
        parent.GetTransform().SetLocalEulerAngles({0, a, 5});
        child.GetTransform().Rotate({3, a, 0.5f}, Platform::Space::World);
        other.GetTransform().Rotate({0, a, 0}, Platform::Space::World);
        for (Platform::GameObject* o : {&root, &parent, &child, &other}) {
            Platform::Quaternion early = o->GetTransform().Rotation();
            (void)o->GetTransform().LocalToWorld();
            Platform::Quaternion kept = o->GetTransform().Rotation();
            // Compared as bytes, because the two readings must agree exactly; a tolerance would
            // let a difference in the last bit pass.
            EXPECT_EQ(std::memcmp(&early, &kept, sizeof early), 0) << o->Name() << " at step " << step;
        }
    }
}

// World placements are kept between reads: each change to a transform, to an
// ancestor of it or to its parent must reach every object below, whatever was
// read before. Compared with the placement composed afresh from the locals.
TEST(Transform, KeptWorldPlacementFollowsEveryChangeAbove) {
    Engine::World world;
    auto& root = world.NewObject("R", nullptr);
    auto& parent = world.NewObject("P", &root);
    auto& child = world.NewObject("C", &parent);
    auto& grandchild = world.NewObject("G", &child);
    auto& other = world.NewObject("Q", nullptr);
    other.GetTransform().SetLocalPosition({-4, 1, 2});
    other.GetTransform().SetLocalEulerAngles({0, 30, 0});
    parent.GetTransform().SetLocalPosition({1, 0, 0});
    child.GetTransform().SetLocalPosition({0, 2, 0});
    grandchild.GetTransform().SetLocalPosition({0, 0, 3});
    Platform::GameObject* chain[] = {&root, &parent, &child, &grandchild};

    // Walks from the object up to the root and multiplies each local matrix on from the left,
    // giving root * parent * object. It reads nothing but local values, so a stale kept placement
    // cannot get into it.
    auto composed = [](const Platform::GameObject& o) {
        glm::mat4 m(1.0f);
        for (const Platform::GameObject* at = &o; at; at = at->Parent()) {
            const auto& t = at->GetTransform();
            m = glm::translate(glm::mat4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                glm::scale(glm::mat4(1.0f), t.LocalScale()) * m;
        }
        return m;
    };
    // Checks the whole chain, as a change high up must reach all below. An ASSERT in a lambda
    // leaves the lambda only, so after a failure the test goes on with the next change.
    auto expectFresh = [&](const char* change) {
        for (const Platform::GameObject* o : chain) {
            const auto& t = o->GetTransform();
            glm::mat4 want = composed(*o);
            glm::mat4 kept = t.LocalToWorld();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) ASSERT_NEAR(kept[c][r], want[c][r], 1e-4) << change << ": " << o->Name();
            Platform::Vector3 p = t.Position();
            for (int i = 0; i < 3; ++i) ASSERT_NEAR(p[i], want[3][i], 1e-4) << change << ": " << o->Name();
            // The columns of the composed matrix hold the answers: 3 the position, 2 the forward
            // axis, 0 the x axis. Scaling lengthens the axes, so column 2 is normalised here,
            // while the length of column 0 is the scale itself.
            Platform::Vector3 f = t.Forward(), wantF = glm::normalize(Platform::Vector3(want[2]));
            for (int i = 0; i < 3; ++i) ASSERT_NEAR(f[i], wantF[i], 1e-4) << change << ": " << o->Name();
            Platform::Vector3 s = t.LossyScale();
            ASSERT_NEAR(s.x, glm::length(Platform::Vector3(want[0])), 1e-4) << change << ": " << o->Name();
        }
    };
    struct Change {
        const char* name;
        void (*apply)(Platform::GameObject& root, Platform::GameObject& parent, Platform::GameObject& child,
                      Platform::GameObject& grandchild, Platform::GameObject& other);
    };
    using O = Platform::GameObject;
    // The changes build on each other and their order matters. The new parent is moved while the
    // child hangs under it, so the move must reach child and grandchild. The first reparenting
    // keeps the child's local placement; the second keeps the world one, so the locals are worked
    // out anew.
    const Change changes[] = {
        {"root moved",
         [](O& r, O&, O&, O&, O&) {
             r.GetTransform().SetLocalPosition({5, -1, 2});
         }},
        {"root turned",
         [](O& r, O&, O&, O&, O&) {
             r.GetTransform().SetLocalEulerAngles({10, 45, 0});
         }},
        {"root scaled",
         [](O& r, O&, O&, O&, O&) {
             r.GetTransform().SetLocalScale({2, 2, 2});
         }},
        {"parent rotated by itself",
         [](O&, O& p, O&, O&, O&) {
             p.GetTransform().Rotate({0, 20, 0});
         }},
        {"parent translated",
         [](O&, O& p, O&, O&, O&) {
             p.GetTransform().Translate({0, 0, 1});
         }},
        {"parent placed in the world",
         [](O&, O& p, O&, O&, O&) {
             p.GetTransform().SetPosition({3, 3, 3});
         }},
        {"child turned to look",
         [](O&, O&, O& c, O&, O&) {
             c.GetTransform().LookAt({0, 0, 10});
         }},
        {"root moved again",
         [](O& r, O&, O&, O&, O&) {
             r.GetTransform().SetLocalPosition({-2, 0, 1});
         }},
        {"child under another parent", [](O&, O&, O& c, O&, O& q) { c.SetParent(&q, false); }},
        {"new parent moved",
         [](O&, O&, O&, O&, O& q) {
             q.GetTransform().SetLocalPosition({7, 0, 0});
         }},
        {"child back, world placement kept", [](O&, O& p, O& c, O&, O&) { c.SetParent(&p, true); }},
        {"grandchild rotated in the world",
         [](O&, O&, O&, O& g, O&) {
             g.GetTransform().Rotate({0, 90, 0}, Platform::Space::World);
         }},
    };
    // A transform's count of changes tells a reader that kept a placement
    // whether it still holds: a count that reads as it did promises the same
    // matrix bit for bit, also after changes that nobody read in between.
    Platform::GameObject* all[] = {&root, &parent, &child, &grandchild, &other};
    std::uint32_t counts[5];
    glm::mat4 placements[5];
    auto keep = [&] {
        for (int i = 0; i < 5; ++i) {
            counts[i] = all[i]->GetTransform().Changes();
            placements[i] = all[i]->GetTransform().LocalToWorld();
        }
    };
    auto expectCountsTell = [&](const char* change) {
        for (int i = 0; i < 5; ++i) {
            const auto& t = all[i]->GetTransform();
            // The promise goes one way: a count that moved says nothing about the matrix, so those
            // objects are passed over.
            if (t.Changes() != counts[i]) continue;
            glm::mat4 now = t.LocalToWorld();
            ASSERT_EQ(std::memcmp(&now, &placements[i], sizeof now), 0)
                << change << ": " << all[i]->Name() << " moved with its count unchanged";
        }
    };
    expectFresh("start");
    keep();
    for (const Change& c : changes) {
        c.apply(root, parent, child, grandchild, other);
        // Comes before expectFresh, whose reads would bring the placements up to date: the counts
        // have to tell of a change that has not been read yet.
        expectCountsTell(c.name);
        expectFresh(c.name);
        keep();
    }
    // Two changes at a time, the second onto transforms the first left unread.
    for (std::size_t i = 0; i + 1 < std::size(changes); i += 2) {
        // Goes through the twelve changes again in six pairs, starting from where the first pass
        // ended. The counts are compared with those kept before the pair, so they must tell of
        // both changes.
        changes[i].apply(root, parent, child, grandchild, other);
        changes[i + 1].apply(root, parent, child, grandchild, other);
        expectCountsTell(changes[i + 1].name);
        expectFresh(changes[i + 1].name);
        keep();
    }
}

}  // namespace
