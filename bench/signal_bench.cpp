// The signal bus side by side with EnTT's type-keyed dispatcher, its bare
// signal (entt::sigh) and Boost.Signals2, in one binary: one or ten member
// handlers, a one-field payload (most of the game's signals) and the finish
// signal's three fields, and a subscribe + fire + clear cycle.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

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

// A payload that owns memory: 4 characters fit in the string itself, 35 do
// not. Each iteration builds it on both sides alike; the bus's handlers take
// it by const reference, the dispatcher's by reference, the bare signal's by
// const reference, so no side copies it per handler.
struct Named {
    std::string name;
};
struct NamedReceiver {
    std::size_t sum = 0;
    void On(const Named& n) { sum += n.name.size(); }
};
const char* NamedText(std::int64_t length) { return length == 4 ? "tube" : "a toothpaste tube of thirty-five ch"; }

void BM_BusNamed(benchmark::State& state) {
    SignalBus bus;
    std::array<NamedReceiver, 10> r;
    for (auto& receiver : r) bus.Sub(&receiver, &NamedReceiver::On);
    const char* text = NamedText(state.range(0));
    for (auto _ : state) {
        bus.Fire(Named{text});
        benchmark::DoNotOptimize(r[0].sum);
    }
}
void BM_EnttDispatcherNamed(benchmark::State& state) {
    entt::dispatcher dispatcher;
    std::array<NamedReceiver, 10> r;
    for (auto& receiver : r) dispatcher.sink<Named>().connect<&NamedReceiver::On>(receiver);
    const char* text = NamedText(state.range(0));
    for (auto _ : state) {
        dispatcher.trigger(Named{text});
        benchmark::DoNotOptimize(r[0].sum);
    }
}
void BM_EnttSighNamed(benchmark::State& state) {
    entt::sigh<void(const Named&)> signal;
    entt::sink sink{signal};
    std::array<NamedReceiver, 10> r;
    for (auto& receiver : r) sink.connect<&NamedReceiver::On>(receiver);
    const char* text = NamedText(state.range(0));
    for (auto _ : state) {
        signal.publish(Named{text});
        benchmark::DoNotOptimize(r[0].sum);
    }
}
BENCHMARK(BM_BusNamed)->ArgName("chars")->Arg(4)->Arg(35);
BENCHMARK(BM_EnttDispatcherNamed)->ArgName("chars")->Arg(4)->Arg(35);
BENCHMARK(BM_EnttSighNamed)->ArgName("chars")->Arg(4)->Arg(35);

// Ten handlers that keep state of their own: closures on the bus (each
// holding a pointer to its sum), on EnTT a free function bound to its sum
// (the way EnTT curries state into a listener).
void AddCount(std::int64_t& sum, const Count& c) { sum += c.value; }

void BM_BusClosures(benchmark::State& state) {
    SignalBus bus;
    std::array<std::int64_t, 10> sums{};
    for (auto& sum : sums) bus.Sub<Count>([total = &sum](Count c) { *total += c.value; });
    for (auto _ : state) {
        bus.Fire(Count{1});
        benchmark::DoNotOptimize(sums[0]);
    }
}
void BM_EnttDispatcherClosures(benchmark::State& state) {
    entt::dispatcher dispatcher;
    std::array<std::int64_t, 10> sums{};
    for (auto& sum : sums) dispatcher.sink<Count>().connect<&AddCount>(sum);
    for (auto _ : state) {
        dispatcher.trigger(Count{1});
        benchmark::DoNotOptimize(sums[0]);
    }
}
void BM_EnttSighClosures(benchmark::State& state) {
    entt::sigh<void(Count)> signal;
    entt::sink sink{signal};
    std::array<std::int64_t, 10> sums{};
    for (auto& sum : sums) sink.connect<&AddCount>(sum);
    for (auto _ : state) {
        signal.publish(Count{1});
        benchmark::DoNotOptimize(sums[0]);
    }
}
BENCHMARK(BM_BusClosures);
BENCHMARK(BM_EnttDispatcherClosures);
BENCHMARK(BM_EnttSighClosures);

// The churn of one type in a program of 1,000 payload types: the bus numbers
// every payload type of the program, and the one used here comes last. Each
// side uses only that type.
template <int N>
struct Many {
    std::int32_t value;
};
constexpr int kManyTypes = 1000;
using Last = Many<kManyTypes - 1>;
struct LastReceiver {
    std::int64_t sum = 0;
    void On(Last m) { sum += m.value; }
    void OnRef(Last& m) { sum += m.value; }
};

template <int... N>
std::size_t NumberEveryType(std::integer_sequence<int, N...>) {
    return (Template::Scripts::Signal::detail::payloadId<Many<N>> + ...);
}
const std::size_t everyTypeNumbered = NumberEveryType(std::make_integer_sequence<int, kManyTypes>{});

void BM_BusChurnManyTypes(benchmark::State& state) {
    benchmark::DoNotOptimize(everyTypeNumbered);
    SignalBus bus;
    LastReceiver r;
    for (auto _ : state) {
        bus.Sub(&r, &LastReceiver::On).Fire(Last{1});
        bus.Clear();
        benchmark::DoNotOptimize(r.sum);
    }
}
void BM_EnttDispatcherChurnManyTypes(benchmark::State& state) {
    benchmark::DoNotOptimize(everyTypeNumbered);
    entt::dispatcher dispatcher;
    LastReceiver r;
    for (auto _ : state) {
        dispatcher.sink<Last>().connect<&LastReceiver::OnRef>(r);
        dispatcher.trigger(Last{1});
        dispatcher.sink<Last>().disconnect();
        benchmark::DoNotOptimize(r.sum);
    }
}
BENCHMARK(BM_BusChurnManyTypes);
BENCHMARK(BM_EnttDispatcherChurnManyTypes);

}  // namespace
