// Signal delivery against Boost.Signals2, injection of a component with a
// full point table, and a frame of a scene with a few hundred components.
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>

#include "composition/InjectedMono.h"
#include "composition/Markers.h"
#include "composition/MonoDI.h"
#include "composition/SignalBus.h"
#include "composition/WaitSystem.h"
#include "composition/registration.h"
#include "tests/support/TestScene.h"

namespace {

using Template::Scripts::DI::Get;
using Template::Scripts::DI::In;
using Template::Scripts::DI::InjectedMono;
using Template::Scripts::DI::MonoDI;
using Template::Scripts::Signal::SignalBus;

struct Payload {
    bool IsWin;
    int AmountOfPoints;
    bool ShowPoints;
};

struct Receiver {
    long sum = 0;
    void OnPayload(Payload p) { sum += p.AmountOfPoints; }
};

void BM_SignalBusFireOneHandler(benchmark::State& state) {
    SignalBus bus;
    Receiver r;
    bus.Sub(&r, &Receiver::OnPayload);
    Payload p{true, 1, true};
    for (auto _ : state) {
        bus.Fire(p);
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_SignalBusFireOneHandler);

void BM_BoostSignals2OneHandler(benchmark::State& state) {
    boost::signals2::signal<void(Payload)> signal;
    Receiver r;
    signal.connect([&r](Payload p) { r.OnPayload(p); });
    Payload p{true, 1, true};
    for (auto _ : state) {
        signal(p);
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_BoostSignals2OneHandler);

// A one-field payload, as most of the game's signals carry (the coins paid,
// the teeth cleaned): it travels in a register all the way. The payload above
// has the finish signal's three fields, which GCC builds on the stack and
// reloads for the call, a cost both buses pay alike.
struct Count {
    std::int32_t value;
};
struct CountReceiver {
    std::int64_t sum = 0;
    void OnCount(Count c) { sum += c.value; }
};

void BM_SignalBusFireOneFieldPayload(benchmark::State& state) {
    SignalBus bus;
    CountReceiver r;
    bus.Sub(&r, &CountReceiver::OnCount);
    for (auto _ : state) {
        bus.Fire(Count{1});
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_SignalBusFireOneFieldPayload);

void BM_BoostSignals2OneFieldPayload(benchmark::State& state) {
    boost::signals2::signal<void(Count)> signal;
    CountReceiver r;
    signal.connect([&r](Count c) { r.OnCount(c); });
    for (auto _ : state) {
        signal(Count{1});
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_BoostSignals2OneFieldPayload);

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
    static void Describe(Platform::ClassBuilder<Wide>& t) {
        t.Base<InjectedMono>();
        t.Point<&Wide::a, In>("a");
        t.Point<&Wide::b, In>("b");
        t.Point<&Wide::wait, In>("wait");
        t.Point<&Wide::c, In>("c");
        t.Point<&Wide::own, Get>("own");
    }
};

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
        auto& system = TestSupport::Object("System");
        TestSupport::Attach<MonoDI>(system);
        TestSupport::Attach<Template::Scripts::Utils::WaitSystem>(system);
        TestSupport::Attach<ServiceA>(system);
        TestSupport::Attach<ServiceB>(system);
        TestSupport::Attach<ServiceC>(system);
        TestSupport::Attach<Wide>(TestSupport::Object("Probe"));
    });
    w.Load(0);
    Wide* probe = Platform::Scenes::Find("Probe")->GetComponent<Wide>();
    MonoDI* di = MonoDI::Instance();
    for (auto _ : state) {
        di->FixDependencies(*probe);
        benchmark::DoNotOptimize(probe->started);
    }
}
BENCHMARK(BM_InjectAndStartComponent);

}  // namespace
