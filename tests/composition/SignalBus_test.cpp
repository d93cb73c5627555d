// Delivery order, chaining, duplicates, errors and the skip rule of the bus.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/SignalBus.h"
#include "engine/log.h"

namespace {

using Template::Scripts::Signal::SignalBus;

struct Ping {
    int value = 0;
};
struct Pong {};

struct Listener {
    std::vector<std::string>* calls;
    std::string name;
    void OnPing(Ping p) { calls->push_back(name + ":" + std::to_string(p.value)); }
    void OnPong(Pong) { calls->push_back(name + ":pong"); }
    void Throws(Ping) { throw std::runtime_error("boom in " + name); }
};

TEST(SignalBus, HandlersRunInSubscriptionOrderAndOnlyForTheirType) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    SignalBus bus;
    SignalBus& chained = bus.Sub(&b, &Listener::OnPing).Sub(&a, &Listener::OnPing).Sub(&a, &Listener::OnPong);
    EXPECT_EQ(&chained, &bus);
    EXPECT_EQ(&bus.Fire(Ping{7}), &bus);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:7", "a:7"}));
}

TEST(SignalBus, AHandlerSubscribedTwiceRunsTwice) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"};
    SignalBus bus;
    bus.Sub(&a, &Listener::OnPing).Sub(&a, &Listener::OnPing).Fire(Ping{1});
    EXPECT_EQ(calls.size(), 2u);
}

// The error line names the handler by its place among all handlers of the
// type, the skipped unbound one included.
TEST(SignalBus, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, bad{&calls, "bad"}, c{&calls, "c"};
    SignalBus bus;
    bus.Sub(static_cast<Listener*>(nullptr), &Listener::OnPing);
    bus.Sub(&a, &Listener::OnPing).Sub(&bad, &Listener::Throws).Sub(&c, &Listener::OnPing);
    Engine::LogCapture log;
    bus.Fire(Ping{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "c:2"}));
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("boom in bad"));
    EXPECT_TRUE(log.Contains("handler 2"));
}

// Handlers reached through a virtual function, and one declared in a second
// base class (its object address must be adjusted), get the right object and
// a copy of every field.
struct Wide {
    bool win;
    int points;
    bool show;
};
struct Padding {
    long filler = 0;
    virtual ~Padding() = default;
};
struct WideListener {
    std::vector<std::string>* calls;
    virtual ~WideListener() = default;
    virtual void OnWide(Wide w) {
        calls->push_back("base:" + std::to_string(w.win) + std::to_string(w.points) + std::to_string(w.show));
    }
};
struct Overriding : WideListener {
    void OnWide(Wide w) override { calls->push_back("derived:" + std::to_string(w.points)); }
};
struct SecondBase : Padding, WideListener {};

TEST(SignalBus, VirtualAndSecondBaseHandlersReachTheirObject) {
    std::vector<std::string> calls;
    Overriding derived;
    derived.calls = &calls;
    SecondBase second;
    second.calls = &calls;
    SignalBus bus;
    bus.Sub(static_cast<WideListener*>(&derived), &WideListener::OnWide);
    bus.Sub<Wide, SecondBase>(&second, &SecondBase::OnWide);
    bus.Fire(Wide{true, 42, false});
    EXPECT_EQ(calls, (std::vector<std::string>{"derived:42", "base:1420"}));
}

// A handler may change the list of the type being fired: the walk goes on by
// position in the changed list (a new handler runs in the same Fire, a removed
// one does not), even when the list moved in memory meanwhile; a payload of
// one field and one of several fields are walked alike.
template <class P>
struct Changer {
    std::vector<std::string>* calls;
    std::string name;
    SignalBus* bus = nullptr;
    Changer* other = nullptr;
    void On(P) { calls->push_back(name); }
    void SubscribesOther(P p) {
        On(p);
        bus->Sub(other, &Changer::On);
    }
    void UnsubscribesOther(P p) {
        On(p);
        bus->UnSub(other, &Changer::On);
    }
    void SubscribesOtherAndThrows(P p) {
        SubscribesOther(p);
        throw std::runtime_error("boom in " + name);
    }
};

template <class P>
void ExpectChangesDuringFire(P payload) {
    using C = Changer<P>;
    struct Case {
        const char* what;
        void (C::*a)(P);
        void (C::*b)(P);
        bool cSubscribed;
        std::vector<std::string> calls;
        const char* error;  // a fragment of the one error line, or none
    };
    const Case cases[] = {
        {"a subscribes c", &C::SubscribesOther, &C::On, false, {"a", "b", "c"}, nullptr},
        {"a unsubscribes c", &C::UnsubscribesOther, &C::On, true, {"a", "b"}, nullptr},
        {"b subscribes c, then throws", &C::On, &C::SubscribesOtherAndThrows, false, {"a", "b", "c"}, "handler 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> calls;
        SignalBus bus;
        C a{&calls, "a", &bus}, b{&calls, "b", &bus}, c{&calls, "c", &bus};
        a.other = b.other = &c;
        bus.Sub(&a, k.a).Sub(&b, k.b);
        if (k.cSubscribed) bus.Sub(&c, &C::On);
        Engine::LogCapture log;
        EXPECT_EQ(&bus.Fire(payload), &bus);
        EXPECT_EQ(calls, k.calls);
        EXPECT_EQ(log.Count(Platform::LogLevel::Error), k.error ? 1 : 0);
        if (k.error) {
            EXPECT_TRUE(log.Contains(k.error) && log.Contains("boom in b"));
        }
    }
}

TEST(SignalBus, AHandlerChangingTheListBeingFiredLeavesTheWalkConsistent) {
    ExpectChangesDuringFire(Ping{5});
    ExpectChangesDuringFire(Wide{true, 9, true});
}

TEST(SignalBus, UnSubRemovesTheLatestHandlerOfThatObject) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, bad{&calls, "bad"};
    SignalBus bus;
    bus.Sub(&a, &Listener::OnPing).Sub(&bad, &Listener::OnPing).Sub(&a, &Listener::OnPing).Sub(&bad, &Listener::Throws);
    bus.UnSub(&a, &Listener::OnPing);
    EXPECT_EQ(bus.HandlerCount<Ping>(), 3u);
    Engine::LogCapture log;
    bus.Fire(Ping{3});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:3", "bad:3"}));
    // The failing handler moved up one place.
    EXPECT_TRUE(log.Contains("handler 2"));
}

TEST(SignalBus, UnboundAndEmptyHandlersAreSkippedSilently) {
    static int freeCalls = 0;
    freeCalls = 0;
    SignalBus bus;
    bus.Sub<Ping>(Platform::Delegate<void(Ping)>(+[](Ping) { ++freeCalls; }));
    bus.Sub<Ping>(Platform::Delegate<void(Ping)>());
    bus.Sub(static_cast<Listener*>(nullptr), &Listener::OnPing);  // a member handler without its object
    int closureCalls = 0;
    bus.Sub<Ping>([&closureCalls](Ping) { ++closureCalls; });
    Engine::LogCapture log;
    bus.Fire(Ping{});
    EXPECT_EQ(freeCalls, 0);
    EXPECT_EQ(closureCalls, 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SignalBus, FiringWithoutSubscribersCreatesTheListAndClearEmptiesAll) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"};
    SignalBus bus;
    bus.Fire(Pong{});
    EXPECT_EQ(bus.HandlerCount<Pong>(), 0u);
    bus.Sub(&a, &Listener::OnPing).Sub(&a, &Listener::OnPong);
    bus.Sub<Ping>([&calls](Ping) { calls.push_back("closure"); });
    bus.Clear();
    bus.Fire(Ping{}).Fire(Pong{});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bus.HandlerCount<Ping>(), 0u);
    // The emptied lists take new handlers as before.
    bus.Sub(&a, &Listener::OnPing).Fire(Ping{4});
    EXPECT_EQ(calls, std::vector<std::string>{"a:4"});
}

// A payload that owns memory and counts its copies.
struct Named {
    std::string name;
    static inline int copies = 0;
    explicit Named(std::string n) : name(std::move(n)) {}
    Named(const Named& o) : name(o.name) { ++copies; }
    Named(Named&&) = default;
};

struct NamedListener {
    std::vector<const Named*> seen;
    std::vector<std::string> names;
    void ByReference(const Named& n) {
        seen.push_back(&n);
        names.push_back(n.name);
    }
    // Changes its own copy; the handlers after it do not see the change.
    void ByValue(Named n) {
        n.name += " (changed)";
        names.push_back(n.name);
    }
};

TEST(SignalBus, HandlersByReferenceShareThePayloadAndOnesByValueGetTheirOwnCopy) {
    SignalBus bus;
    NamedListener l;
    const Named* closureSaw = nullptr;
    bus.Sub(&l, &NamedListener::ByReference).Sub(&l, &NamedListener::ByValue);
    bus.Sub<Named>([&closureSaw](const Named& n) { closureSaw = &n; });
    bus.Sub<Named>(Platform::Delegate<void(const Named&)>(&l, &NamedListener::ByReference));
    bus.Sub(&l, &NamedListener::ByReference);
    // Handlers by reference are handlers of the payload type itself.
    EXPECT_EQ(bus.HandlerCount<Named>(), 5u);

    Named::copies = 0;
    bus.Fire(Named{"a name longer than a short string holds"});
    EXPECT_EQ(Named::copies, 1) << "one copy, for the handler that takes it by value";
    ASSERT_EQ(l.seen.size(), 3u);
    EXPECT_EQ(l.seen[1], l.seen[0]);
    EXPECT_EQ(l.seen[2], l.seen[0]);
    EXPECT_EQ(closureSaw, l.seen[0]);
    const std::string name = "a name longer than a short string holds";
    EXPECT_EQ(l.names, (std::vector<std::string>{name, name + " (changed)", name, name}));
}

TEST(SignalBus, AClosureKeepsItsStateUntilClearAndAPlainFunctionIsOnlyCounted) {
    static int freeCalls = 0;
    freeCalls = 0;
    SignalBus bus;
    auto token = std::make_shared<int>(0);
    bus.Sub<Ping>([token, sum = 0](Ping p) mutable {
        sum += p.value;
        *token = sum;
    });
    bus.Sub<Ping>(+[](Ping) { ++freeCalls; });
    bus.Sub<Pong>(+[](Pong) { ++freeCalls; });
    EXPECT_EQ(bus.HandlerCount<Ping>(), 2u);
    bus.Fire(Ping{2}).Fire(Ping{3}).Fire(Pong{});
    EXPECT_EQ(*token, 5);
    EXPECT_EQ(freeCalls, 0);
    EXPECT_EQ(token.use_count(), 2);
    // Clear lets go of the closure, and of the count of a list that held
    // only an unbound handler.
    bus.Clear();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(bus.HandlerCount<Pong>(), 0u);
    bus.Fire(Ping{4});
    EXPECT_EQ(*token, 5);
}

// Closures of a pointer's size live in the bus's own call records; that must
// not cost a mutable one its state, let one throw unguarded, or make it look
// like the object it captures to UnSub.
TEST(SignalBus, SmallClosuresKeepTheirStateAndAreNoSubscriberToUnSub) {
    static int total = 0;
    total = 0;
    std::vector<std::string> calls;
    Listener a{&calls, "a"};
    SignalBus bus;
    bus.Sub<Ping>([sum = 0](Ping p) mutable {
        sum += p.value;
        total = sum;
    });
    bus.Sub<Ping>([listener = &a](Ping p) { listener->OnPing(p); });
    bus.Sub<Ping>([listener = &a](Ping p) { listener->Throws(p); });
    bus.Sub(&a, &Listener::OnPing);
    bus.UnSub(&a, &Listener::OnPing);
    bus.UnSub(&a, &Listener::OnPing);
    EXPECT_EQ(bus.HandlerCount<Ping>(), 3u);
    Engine::LogCapture log;
    bus.Fire(Ping{2}).Fire(Ping{3});
    EXPECT_EQ(total, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "a:3"}));
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("handler 2") && log.Contains("boom in a"));
}

TEST(SignalBus, NestedFireOfAnotherTypeRunsDepthFirst) {
    std::vector<std::string> calls;
    SignalBus bus;
    bus.Sub<Ping>([&](Ping) {
        calls.push_back("ping-start");
        bus.Fire(Pong{});
        calls.push_back("ping-end");
    });
    bus.Sub<Pong>([&](Pong) { calls.push_back("pong"); });
    bus.Fire(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"ping-start", "pong", "ping-end"}));
}

}  // namespace
