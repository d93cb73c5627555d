// Injection of a component with a full point table (the signal bus has its
// own file, beside its peers).
#include <benchmark/benchmark.h>

#include "composition/InjectedMono.h"
#include "composition/Markers.h"
#include "composition/MonoDI.h"
#include "composition/WaitSystem.h"
#include "composition/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::DI::Get;
using Template::Scripts::DI::In;
using Template::Scripts::DI::InjectedMono;
using Template::Scripts::DI::MonoDI;

// Services offered on the system object, as in a level scene.
class ServiceA : public Platform::Component {};
class ServiceB : public Platform::Component {};
class ServiceC : public Platform::Component {};

// As many points as the tube's behaviour has, plus one Get.
class Wide : public InjectedMono {
public:
    Platform::Ref<ServiceA> a;
    Platform::Ref<ServiceB> b;
    Platform::Ref<Template::Scripts::Utils::WaitSystem> wait;
    Platform::Ref<ServiceC> c;
    Platform::Ref<Platform::Component> own;
    int started = 0;
    void OnSyncStart() override { ++started; }
    // Ties each member to a name and a marker: four In points and one Get. A Ref added to the
    // class also needs its line here to be part of the table measured.
    static void Describe(Platform::ClassBuilder<Wide>& t) {
        t.Base<InjectedMono>();
        t.Point<&Wide::a, In>("a");
        t.Point<&Wide::b, In>("b");
        t.Point<&Wide::wait, In>("wait");
        t.Point<&Wide::c, In>("c");
        t.Point<&Wide::own, Get>("own");
    }
};

// Runs at the start of each call of the benchmark function, which the library may call several
// times to settle the iteration count, so the same kinds can be registered more than once in a
// process.
void RegisterBenchKinds() {
    Template::RegisterCompositionKinds();
    Platform::Register<ServiceA>("ServiceA");
    Platform::Register<ServiceB>("ServiceB");
    Platform::Register<ServiceC>("ServiceC");
    Platform::Register<Wide>("Wide");
}

void BM_InjectAndStartComponent(benchmark::State& state) {
    RegisterBenchKinds();
    TestSupport::World w;
    w.Add("S", [](Engine::World&) {
        // The container and the services go on one object and the component that asks for them on
        // another, so the In points refer across objects.
        auto& system = TestSupport::Object("System");
        TestSupport::Attach<MonoDI>(system);
        TestSupport::Attach<Template::Scripts::Utils::WaitSystem>(system);
        TestSupport::Attach<ServiceA>(system);
        TestSupport::Attach<ServiceB>(system);
        TestSupport::Attach<ServiceC>(system);
        TestSupport::Attach<Wide>(TestSupport::Object("Probe"));
    });
    w.Load(0);
    // Fetched once, after Load has built the scene and before the timed loop, so neither the
    // lookups nor the scene's creation are in the figure.
    Wide* probe = Platform::Scenes::Find("Probe")->GetComponent<Wide>();
    MonoDI* di = MonoDI::Instance();
    for (auto _ : state) {
        di->FixDependencies(*probe);
        benchmark::DoNotOptimize(probe->started);
    }
}
BENCHMARK(BM_InjectAndStartComponent);

}  // namespace
