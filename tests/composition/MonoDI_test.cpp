// The container: injection list, exact-class matching, markers and the
// two-phase start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition/CameraHandler.h"
#include "composition/Markers.h"
#include "composition/MonoDI.h"
#include "composition/WaitSystem.h"
#include "composition/registration.h"
#include "engine/log.h"
#include "tests/support/TestScene.h"

namespace {

using namespace Template::Scripts::DI;
using Template::Scripts::Utils::WaitSystem;

// Start hooks append "tag.hook" here in the order they run. The list outlives a single test, so
// SetUp must empty it; otherwise the calls of one test would appear in the exact comparisons of
// the next.
std::vector<std::string> g_calls;

class Service : public Platform::Component {};
// Derives from Service so that a test can tell matching by exact class from matching by
// inheritance: a cast to Service would succeed, yet this class must not fill a Service point.
class DerivedService : public Service {};

// Shows what the container gave it. Points are filled in three ways: In takes from the injection
// list, Get from the probe's own object, GetChild from that object and then its descendants. A
// point that finds nothing stays null and does not stop the start, which lets the tests look at
// unfilled ones.
class Probe : public InjectedMono {
public:
    std::string tag;
    Platform::Ref<Service> service;
    Platform::Ref<DerivedService> derived;
    Platform::Ref<InjectedMono> base;
    Platform::Ref<WaitSystem> wait;
    Platform::Ref<Platform::Camera> ownCamera;
    Platform::Ref<Platform::Camera> childCamera;
    Platform::Ref<Platform::Camera> both;
    bool awakeSawInjection = false;

    void OnSyncStart() override { g_calls.push_back(tag + ".OnSyncStart"); }
    void OnSyncAfterStart() override { g_calls.push_back(tag + ".OnSyncAfterStart"); }
    Template::Scripts::Signal::SignalBus* Bus() { return _signalBus.Get(); }

    static void Describe(Platform::ClassBuilder<Probe>& c) {
        c.Base<InjectedMono>();
        c.Point<&Probe::service, In>("service");
        c.Point<&Probe::derived, In>("derived");
        c.Point<&Probe::base, In>("base");
        c.Point<&Probe::wait, In>("wait");
        c.Point<&Probe::ownCamera, Get>("ownCamera");
        c.Point<&Probe::childCamera, GetChild>("childCamera");
        // Two markers on one field. With a Camera on the probe's own object and none in the list,
        // the field still ends up null: Get does not act as a fallback for In, even though it is
        // written first.
        c.Point<&Probe::both, Get, In>("both");
    }
};

class Single : public SingleMono {
public:
    static void Describe(Platform::ClassBuilder<Single>& c) { c.Base<SingleMono>(); }
};

class FailingStart : public InjectedMono {
public:
    void OnSyncStart() override { throw std::runtime_error("start failed"); }
    static void Describe(Platform::ClassBuilder<FailingStart>& c) { c.Base<InjectedMono>(); }
};

class MonoDITest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        Template::RegisterCompositionKinds();
        Platform::Register<Platform::Camera>("Camera");
        Platform::Register<Platform::Canvas>("Canvas");
        Platform::Register<Service>("Service");
        Platform::Register<DerivedService>("DerivedService");
        Platform::Register<Probe>("Probe");
        Platform::Register<Single>("Single");
        Platform::Register<FailingStart>("FailingStart");
    }
    static Probe& AddProbe(Platform::GameObject& o, const char* tag) {
        auto& p = TestSupport::Attach<Probe>(o);
        // The tag is set after Attach, so the hooks must run later than the attaching itself; run
        // inside it, they would record an empty tag.
        p.tag = tag;
        return p;
    }
    TestSupport::World w;
};

// Expects two complete passes in creation order. If each component ran both hooks before the next
// one, the list would begin with A.OnSyncStart, A.OnSyncAfterStart, and a second hook could not
// rely on the other components having finished their first.
TEST_F(MonoDITest, StartPhaseRunsAllOnSyncStartBeforeAnyOnSyncAfterStart) {
    w.Add("S", [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        AddProbe(TestSupport::Object("A"), "A");
        AddProbe(TestSupport::Object("B"), "B");
        AddProbe(TestSupport::Object("C"), "C");
    });
    w.Load(0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.OnSyncStart", "B.OnSyncStart", "C.OnSyncStart",
                                                 "A.OnSyncAfterStart", "B.OnSyncAfterStart", "C.OnSyncAfterStart"}));
}

TEST_F(MonoDITest, ExactClassMatchingAndListOrder) {
    w.Add("S", [](Engine::World&) {
        auto& system = TestSupport::Object("System");
        TestSupport::Attach<MonoDI>(system);
        TestSupport::Attach<DerivedService>(system);  // must not satisfy a Service point
        TestSupport::Attach<WaitSystem>(system);
        TestSupport::Attach<Service>(TestSupport::Object("Services", &system));
        // A second WaitSystem, one level lower. The probe must get the one on System, which is
        // listed before it.
        TestSupport::Attach<WaitSystem>(TestSupport::Object("LaterWait", &system));
        auto& probe = TestSupport::Object("Probe");
        TestSupport::Attach<Platform::Camera>(probe);
        // A second camera below the probe, under the inactive Hidden object. GetChild must not get
        // this far, as the probe's own camera comes first.
        TestSupport::Attach<Platform::Camera>(
            TestSupport::Object("Deep", &TestSupport::Object("Hidden", &probe, false)));
        AddProbe(probe, "P");
    });
    w.Load(0);
    Probe* p = Platform::Scenes::Find("Probe")->GetComponent<Probe>();
    auto* system = Platform::Scenes::Find("System");
    EXPECT_EQ(p->service.Get(), Platform::Scenes::Find("System/Services")->GetComponent<Service>());
    EXPECT_EQ(p->derived.Get(), system->GetComponent<DerivedService>());
    EXPECT_EQ(p->base.Get(), nullptr) << "a base-class point never matches";
    EXPECT_EQ(p->wait.Get(), system->GetComponent<WaitSystem>()) << "the earlier of two equal classes wins";
    EXPECT_EQ(p->ownCamera.Get(), p->GetGameObject().GetComponent<Platform::Camera>());
    EXPECT_EQ(p->childCamera.Get(), p->ownCamera.Get()) << "GetChild looks at the object itself first";
    EXPECT_EQ(p->both.Get(), nullptr) << "In wins over Get; no Camera is in the list";
    EXPECT_NE(p->Bus(), nullptr);
    const auto& list = MonoDI::Instance()->InjectionList();
    // The bus is an entry of the same list, placed behind the components, so its type is found at
    // the back.
    EXPECT_EQ(list.back().type, std::type_index(typeid(Template::Scripts::Signal::SignalBus)));
}

TEST_F(MonoDITest, GetChildFindsInactiveDescendants) {
    w.Add("S", [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        auto& probe = TestSupport::Object("Probe");
        // Here the probe has no camera of its own: Get stays null, while GetChild has to pass
        // through the inactive Hidden to reach Deep, two levels down.
        TestSupport::Attach<Platform::Camera>(
            TestSupport::Object("Deep", &TestSupport::Object("Hidden", &probe, false)));
        AddProbe(probe, "P");
    });
    w.Load(0);
    Probe* p = Platform::Scenes::Find("Probe")->GetComponent<Probe>();
    EXPECT_EQ(p->ownCamera.Get(), nullptr);
    EXPECT_EQ(p->childCamera.Get(), Platform::Scenes::Find("Probe/Hidden/Deep")->GetComponent<Platform::Camera>());
}

TEST_F(MonoDITest, SingleMonoUnderTheSystemObjectIsReportedAndOfferedTwice) {
    w.Add("S", [](Engine::World&) {
        auto& system = TestSupport::Object("System");
        TestSupport::Attach<MonoDI>(system);
        TestSupport::Attach<Single>(system);
        // Placed outside the system object, this one enters the list once and causes no error, so
        // the single error belongs to the other.
        TestSupport::Attach<Single>(TestSupport::Object("Elsewhere"));
    });
    // The capture has to exist before Load, because the container reports the misplaced component
    // while the scene is loading.
    Engine::LogCapture log;
    w.Load(0);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("must not be placed in the system object"));
    const auto& list = MonoDI::Instance()->InjectionList();
    int singles = 0;
    for (const auto& e : list) singles += e.type == std::type_index(typeid(Single));
    EXPECT_EQ(singles, 3) << "twice the one under the system object, once the other";
}

TEST_F(MonoDITest, LateComponentIsStartedInsideItsCreationHook) {
    w.Add("S", [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        AddProbe(TestSupport::Object("Late", nullptr, false), "Late");
    });
    w.Load(0);
    EXPECT_TRUE(g_calls.empty());
    // No frame runs between SetActive and the checks, so the injection and both hooks have to
    // happen within this call.
    Platform::Scenes::Find("Late")->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Late.OnSyncStart", "Late.OnSyncAfterStart"}));
    EXPECT_NE(Platform::Scenes::Find("Late")->GetComponent<Probe>()->Bus(), nullptr);
}

TEST_F(MonoDITest, EachSceneGetsItsOwnContainerAndAnEmptyBus) {
    auto build = [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        AddProbe(TestSupport::Object("P"), "P");
    };
    w.Add("One", build);
    w.Add("Two", build);
    w.Load(0);
    auto* firstBus = Platform::Scenes::Find("P")->GetComponent<Probe>()->Bus();
    // Leaves one int handler on the first bus, so a bus carried over to the next scene would
    // report 1 instead of 0. Comparing the two pointers would prove less, as a new bus may get the
    // address of a freed one.
    firstBus->Sub<int>([](int) {});
    w.Load(1);
    auto* secondBus = Platform::Scenes::Find("P")->GetComponent<Probe>()->Bus();
    ASSERT_NE(secondBus, nullptr);
    EXPECT_EQ(secondBus->HandlerCount<int>(), 0u);
    EXPECT_EQ(MonoDI::Instance()->Bus(), secondBus);
}

// A starts before the failure, F throws, and B comes after it, so one call is recorded. A's
// OnSyncAfterStart is absent too: the second pass does not begin, and the exception ends up in the
// log without leaving Load.
TEST_F(MonoDITest, AnErrorInTheStartPhaseStopsItThere) {
    w.Add("S", [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        AddProbe(TestSupport::Object("A"), "A");
        TestSupport::Attach<FailingStart>(TestSupport::Object("F"));
        AddProbe(TestSupport::Object("B"), "B");
    });
    Engine::LogCapture log;
    w.Load(0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"A.OnSyncStart"});
    EXPECT_TRUE(log.Contains("start failed"));
    EXPECT_FALSE(MonoDI::Instance()->WasStarted());
}

TEST_F(MonoDITest, CameraIsHandedToTheCanvas) {
    w.Add("S", [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        auto& cam = TestSupport::Object("Camera");
        TestSupport::Attach<Platform::Camera>(cam);
        TestSupport::Attach<CameraHandler>(cam);
        auto& ui = TestSupport::Object("Canvas");
        TestSupport::Attach<Platform::Canvas>(ui);
        TestSupport::Attach<InjectCameraInCanvas>(ui);
    });
    w.Load(0);
    EXPECT_EQ(Platform::Scenes::Find("Canvas")->GetComponent<Platform::Canvas>()->worldCamera.Get(),
              Platform::Scenes::Find("Camera")->GetComponent<Platform::Camera>());
}

TEST_F(MonoDITest, CanvasWithoutCameraHandlerFailsOnTheMissingReference) {
    w.Add("S", [](Engine::World&) {
        TestSupport::Attach<MonoDI>(TestSupport::Object("System"));
        auto& ui = TestSupport::Object("Canvas");
        TestSupport::Attach<Platform::Canvas>(ui);
        TestSupport::Attach<InjectCameraInCanvas>(ui);
    });
    Engine::LogCapture log;
    w.Load(0);
    // Load returns although the reference is unfilled, and the log names the field. The check for
    // an empty log keeps index 0 from being read when nothing was captured.
    EXPECT_TRUE(log.Contains("'_cameraHandler'")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
}

}  // namespace
