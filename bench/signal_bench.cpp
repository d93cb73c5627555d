// The signal bus side by side with EnTT's type-keyed dispatcher, its bare
// signal (entt::sigh) and Boost.Signals2, in one binary: one or ten member
// handlers, a one-field payload (most of the game's signals) and the finish
// signal's three fields, and a subscribe + fire + clear cycle.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include <boost/signals2/signal.hpp>
#include <entt/signal/dispatcher.hpp>
#include <entt/signal/sigh.hpp>

#include "composition/SignalBus.h"

namespace {

using Template::Scripts::Signal::SignalBus;

// One 4-byte field: its size equals its alignment, so the bus carries it by value.
struct Count {
    std::int32_t value;
};
// Laid out as 1 byte, 3 of padding, 4, 1 and 3 of padding: 12 bytes with alignment 4. Under GCC
// the bus therefore copies it into an Image before the walk; elsewhere it is carried by reference.
struct Finish {
    bool IsWin;
    std::int32_t AmountOfPoints;
    bool ShowPoints;
};

// Each handler adds to sum, which gives the calls an effect that the benchmarks read back; a
// Finish counts by its AmountOfPoints alone.
struct Receiver {
    std::int64_t sum = 0;
    void OnCount(Count c) { sum += c.value; }
    void OnFinish(Finish f) { sum += f.AmountOfPoints; }
    // EnTT's dispatcher hands listeners a reference to the event.
    void OnCountRef(Count& c) { sum += c.value; }
    void OnFinishRef(Finish& f) { sum += f.AmountOfPoints; }
};

template <class P>
P Make(std::int32_t v) {
    if constexpr (std::is_same_v<P, Count>)
        return Count{v};
    else
        return Finish{true, v, true};
}

// The two member pointers differ in type; if constexpr discards the other branch, so the deduced
// return type follows P.
template <class P>
auto Member() {
    if constexpr (std::is_same_v<P, Count>)
        return &Receiver::OnCount;
    else
        return &Receiver::OnFinish;
}

// range(0): the number of handlers.
template <class P>
void BM_Bus(benchmark::State& state) {
    SignalBus bus;
    std::array<Receiver, 10> r;
    // There are ten receivers, so the handler count must not exceed 10.
    for (int i = 0; i < state.range(0); ++i) bus.Sub(&r[i], Member<P>());
    for (auto _ : state) {
        bus.Fire(Make<P>(1));
        // r[0] is subscribed in every run, since the smallest count is 1; with Make(1) its sum
        // grows by 1 per fire.
        benchmark::DoNotOptimize(r[0].sum);
    }
}

template <class P>
void BM_EnttDispatcher(benchmark::State& state) {
    entt::dispatcher dispatcher;
    std::array<Receiver, 10> r;
    for (int i = 0; i < state.range(0); ++i) {
        // connect takes the handler as a template argument, so only the receiver is bound at run
        // time.
        if constexpr (std::is_same_v<P, Count>)
            dispatcher.sink<Count>().connect<&Receiver::OnCountRef>(r[i]);
        else
            dispatcher.sink<Finish>().connect<&Receiver::OnFinishRef>(r[i]);
    }
    for (auto _ : state) {
        // trigger delivers at once, like the bus's Fire, where enqueue would hold the event until
        // update.
        dispatcher.trigger(Make<P>(1));
        benchmark::DoNotOptimize(r[0].sum);
    }
}

template <class P>
void BM_EnttSigh(benchmark::State& state) {
    entt::sigh<void(P)> signal;
    // A sigh only publishes; listeners are connected through a sink that refers to it.
    entt::sink sink{signal};
    std::array<Receiver, 10> r;
    for (int i = 0; i < state.range(0); ++i) {
        if constexpr (std::is_same_v<P, Count>)
            sink.template connect<&Receiver::OnCount>(r[i]);
        else
            sink.template connect<&Receiver::OnFinish>(r[i]);
    }
    for (auto _ : state) {
        signal.publish(Make<P>(1));
        benchmark::DoNotOptimize(r[0].sum);
    }
}

template <class P>
void BM_BoostSignals2(benchmark::State& state) {
    boost::signals2::signal<void(P)> signal;
    std::array<Receiver, 10> r;
    for (int i = 0; i < state.range(0); ++i) {
        // The closure copies this pointer, so it does not depend on the loop variable, which is
        // gone when the signal fires.
        Receiver* target = &r[i];
        signal.connect([target](P p) { (target->*Member<P>())(p); });
    }
    for (auto _ : state) {
        signal(Make<P>(1));
        benchmark::DoNotOptimize(r[0].sum);
    }
}

BENCHMARK(BM_Bus<Count>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_EnttDispatcher<Count>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_EnttSigh<Count>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_BoostSignals2<Count>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_Bus<Finish>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_EnttDispatcher<Finish>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_EnttSigh<Finish>)->ArgName("handlers")->Arg(1)->Arg(10);
BENCHMARK(BM_BoostSignals2<Finish>)->ArgName("handlers")->Arg(1)->Arg(10);

// A subscription that lives for one signal: subscribe, fire, remove every
// handler of the type (the bus's Clear; the dispatcher's disconnect of the
// type's sink).
void BM_BusChurn(benchmark::State& state) {
    SignalBus bus;
    Receiver r;
    for (auto _ : state) {
        bus.Sub(&r, &Receiver::OnCount).Fire(Count{1});
        // Without this, handlers would pile up and iteration n would call n of them. Clear keeps
        // the vector's capacity, so later subscriptions need no new storage for their calls.
        bus.Clear();
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_BusChurn);

void BM_EnttDispatcherChurn(benchmark::State& state) {
    entt::dispatcher dispatcher;
    Receiver r;
    for (auto _ : state) {
        dispatcher.sink<Count>().connect<&Receiver::OnCountRef>(r);
        dispatcher.trigger(Count{1});
        dispatcher.sink<Count>().disconnect();
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_EnttDispatcherChurn);

void BM_BoostSignals2Churn(benchmark::State& state) {
    boost::signals2::signal<void(Count)> signal;
    Receiver r;
    for (auto _ : state) {
        signal.connect([&r](Count c) { r.OnCount(c); });
        signal(Count{1});
        // Removes the closure connected in this turn, so each signal above reaches exactly one
        // slot.
        signal.disconnect_all_slots();
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_BoostSignals2Churn);

}  // namespace
