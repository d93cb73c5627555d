#pragma once
// Typed publish/subscribe channel of one scene. A payload's type alone selects
// its handlers; delivery is synchronous and in subscription order.
//
// A handler takes the payload by value (its own copy, which it may change) or
// by const reference: `void On(const Hit&)` is a handler of Hit, and every
// such handler of one Fire is handed the one payload Fire holds, uncopied. A
// closure may be subscribed as it is (`Sub<Hit>([&](const Hit&) {...})`): it
// is kept in the bus and called directly; a plain function pointer is not
// bound to anything and is only counted, like an unbound delegate.
//
// A payload type may declare `static constexpr const char* SignalName` and
// `void TraceFields(Platform::Trace::Writer&) const` for the trace stream.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/delegate.h"
#include "platform/trace.h"

namespace Template::Scripts::Signal {

namespace detail {
std::size_t NextPayloadId();
// Numbered once per payload type at start-up, so that Fire reads the number
// without the guard of a function-local static.
template <class T>
inline const std::size_t payloadId = NextPayloadId();

template <class T>
std::string_view PayloadName() {
    if constexpr (requires { T::SignalName; })
        return T::SignalName;
    else
        return typeid(T).name();
}
void ReportHandlerError(std::string_view payload, std::size_t handlerIndex, std::exception_ptr error);

// What a handler call receives: a trivially copyable payload by value (in
// registers), any other by const reference, so a handler that takes it by
// reference is handed the one payload and one that takes it by value makes
// its own copy.
template <class T>
using Param = std::conditional_t<std::is_trivially_copyable_v<T>, T, const T&>;

// One bound handler as Fire calls it: fn(object, payload).
//
// NOTE: with GCC a member handler is resolved to the member function itself
// when it is subscribed (GCC's bound-member-function extension): fn is the
// handler and object its subscriber, so a call is one indirect jump straight
// into the handler, as with a handler known at compile time. With other
// compilers, for member pointers that need an adjustment of the object
// address (a handler of a secondary base class) and for closures, fn is a
// small function that calls through what object points to (kept by the list).
template <class T>
struct Call {
    void (*fn)(void* object, Param<T>);
    void* object;
    // The subscriber (UnSub looks for it).
    const void* target;
    // The handler's place among all handlers of its type, for error lines.
    std::size_t index;
};

// A closure small enough to be kept in a Call's object pointer, bytes for bytes:
// one of a pointer or a reference, say, copied and dropped as freely as the
// pointer itself. A call runs a copy made of those bytes, so a closure that
// changes its own state (mutable) is kept apart instead, where it stays put.
template <class Closure, class T>
inline constexpr bool fitsInCall = std::is_trivially_copyable_v<Closure>&& std::is_trivially_destructible_v<Closure> &&
                                   sizeof(Closure) <= sizeof(void*) &&
                                   alignof(Closure) <= alignof(void*) && std::is_invocable_v<const Closure&, Param<T>>;
// What a closure kept in its call is bound to: no subscriber, so UnSub never
// takes it for one.
inline constexpr char closureTarget = 0;

// A member handler called through its member pointer: the subscriber and
// the member pointer, as bytes.
struct MemberRecord {
    alignas(void*) unsigned char bytes[3 * sizeof(void*)];
};

#if defined(__GNUC__) && !defined(__clang__)
#define TP_SIGNAL_RESOLVED_MEMBERS 1
#endif

// A payload of several fields built right before Fire (the usual
// `Fire(Finish{true, 0, true})`) is written to the stack field by field, and
// GCC reloads it in whole words to pass it to a handler: a load that spans
// several pending stores waits for them to reach the cache (a store-forwarding
// stall of some 4 ns per Fire). Such a payload is therefore copied once into
// whole words (Image), and the walk passes each handler its copy from there.
template <class T>
inline constexpr bool passByImage =
#if defined(__GNUC__) && !defined(__clang__)
    std::is_trivially_copyable_v<T> && sizeof(T) <= 16 && sizeof(T) > alignof(T);
#else
    false;
#endif

template <class T>
struct Image {
    alignas(16) unsigned char bytes[16] = {};
    explicit Image(const T& data) {
        std::memcpy(bytes, &data, sizeof(T));
        // Keeps the words as words in memory.
        asm("" : "+m"(bytes));
    }
    // The payload that the copy made in the bytes.
    const T& Payload() const { return *std::launder(reinterpret_cast<const T*>(bytes)); }
};

// How the walk holds the payload: one of a single field (or none) by value,
// in a register; any other by reference, copied into each call.
template <class T>
using Carried = std::conditional_t<std::is_trivially_copyable_v<T> && sizeof(T) <= alignof(T), T, const T&>;

struct ListBase {
    virtual ~ListBase() = default;
    virtual void Clear() = 0;
    // Among the bus's lists that hold a subscription (Clear walks only those).
    bool holding = false;
};

// A closure kept by the bus, destroyed with its list's subscriptions.
using HeldClosure = std::unique_ptr<void, void (*)(void*)>;
template <class T>
struct List final : ListBase {
    // Bound handlers in subscription order. Empty and unbound handlers are
    // never called, so they are only counted.
    std::vector<Call<T>> calls;
    std::size_t subscribed = 0;
    // Changes with every change of calls, so that a walk notices one.
    std::uint32_t generation = 0;
    // What a Call's object points to when it is not the subscriber itself
    // (delegates and closures; member records below), kept where its address
    // stays put.
    std::vector<HeldClosure> held;
    // Member records; kept across Clear and used again, so that subscribing
    // after a Clear does not allocate (a deque: their addresses stay put).
    std::deque<MemberRecord> records;
    std::size_t recordsUsed = 0;

    // Keeps the capacity, so that subscribing again does not allocate.
    void Clear() override {
        calls.clear();
        held.clear();
        recordsUsed = 0;
        subscribed = 0;
        ++generation;
    }
};
}  // namespace detail

class SignalBus {
public:
    SignalBus() = default;
    SignalBus(const SignalBus&) = delete;
    SignalBus& operator=(const SignalBus&) = delete;

    template <class T>
    SignalBus& Sub(Platform::Delegate<void(T)> callBack) {
        return SubDelegate<T>(std::move(callBack));
    }
    template <class T>
    SignalBus& Sub(Platform::Delegate<void(const T&)> callBack) {
        return SubDelegate<T>(std::move(callBack));
    }
    template <class T, class C>
    SignalBus& Sub(C* subscriber, void (C::*handler)(T)) {
        return SubMember<T>(subscriber, handler);
    }
    template <class T, class C>
    SignalBus& Sub(C* subscriber, void (C::*handler)(const T&)) {
        return SubMember<T>(subscriber, handler);
    }
    // A closure (bound to itself) or a plain function (unbound: counted,
    // never called), kept in the bus and called without a delegate between.
    template <class T, class F>
    requires(!std::is_same_v<std::decay_t<F>, Platform::Delegate<void(T)>> &&
             !std::is_same_v<std::decay_t<F>, Platform::Delegate<void(const T&)>> &&
             std::is_invocable_r_v<void, std::decay_t<F>&, const T&>) SignalBus& Sub(F&& callBack) {
        using Closure = std::decay_t<F>;
        auto& list = GetList<T>();
        std::size_t index = Count(list);
        if constexpr (std::is_pointer_v<Closure> || std::is_function_v<std::remove_reference_t<F>>) {
            return *this;
        } else if constexpr (detail::fitsInCall<Closure, T>) {
            // Kept in the call itself, where the object pointer goes: a call reaches the
            // closure's state with no load between, as a member handler reaches its object.
            detail::Call<T>& call = list.calls.emplace_back();
            std::memcpy(&call.object, &callBack, sizeof(Closure));
            call.fn = [](void* object, detail::Param<T> data) {
                alignas(Closure) unsigned char bytes[sizeof(Closure)];
                std::memcpy(bytes, &object, sizeof(Closure));
                (*std::launder(reinterpret_cast<const Closure*>(bytes)))(data);
            };
            call.target = &detail::closureTarget;
            call.index = index;
            ++list.generation;
            return *this;
        } else {
            detail::HeldClosure held(new Closure(std::forward<F>(callBack)),
                                     [](void* closure) { delete static_cast<Closure*>(closure); });
            detail::Call<T> call{};
            call.fn = [](void* closure, detail::Param<T> data) { (*static_cast<Closure*>(closure))(data); };
            call.object = held.get();
            call.target = held.get();
            call.index = index;
            list.held.push_back(std::move(held));
            list.calls.push_back(call);
            ++list.generation;
            return *this;
        }
    }

    // Removes the most recent handler bound to the same object.
    template <class T>
    SignalBus& UnSub(Platform::Delegate<void(T)> callBack) {
        RemoveLast(GetList<T>(), callBack.Target());
        return *this;
    }
    template <class T>
    SignalBus& UnSub(Platform::Delegate<void(const T&)> callBack) {
        RemoveLast(GetList<T>(), callBack.Target());
        return *this;
    }
    template <class T, class C>
    SignalBus& UnSub(C* subscriber, void (C::*)(T)) {
        RemoveLast(GetList<T>(), subscriber);
        return *this;
    }
    template <class T, class C>
    SignalBus& UnSub(C* subscriber, void (C::*)(const T&)) {
        RemoveLast(GetList<T>(), subscriber);
        return *this;
    }

    template <class T>
    SignalBus& Fire(T data) {
        auto& list = GetList<T>();
        if constexpr (detail::passByImage<T>) {
            const detail::Image<T> image(data);
            if (Platform::Trace::Active()) TraceImage<T>(image);
            Walk<T, const T&>(list, image.Payload());
        } else {
            if (Platform::Trace::Active()) TraceFire(data);
            Walk<T, detail::Carried<T>>(list, data);
        }
        return *this;
    }

    // Number of handlers of T (creates the list, like Fire does).
    template <class T>
    std::size_t HandlerCount() {
        return GetList<T>().subscribed;
    }

    // Empties every list; the lists themselves stay for the next subscriber.
    // Only the lists that hold a subscription are walked, however many
    // payload types the program has.
    void Clear() {
        for (detail::ListBase* list : _holding) {
            list->Clear();
            list->holding = false;
        }
        _holding.clear();
    }
    void Dispose() { Clear(); }

private:
    // Counts a subscription in; the handler's place among those of its type.
    template <class T>
    std::size_t Count(detail::List<T>& list) {
        if (!list.holding) {
            list.holding = true;
            _holding.push_back(&list);
        }
        return list.subscribed++;
    }

    template <class T, class Arg>
    SignalBus& SubDelegate(Platform::Delegate<void(Arg)> callBack) {
        using Stored = Platform::Delegate<void(Arg)>;
        auto& list = GetList<T>();
        std::size_t index = Count(list);
        if (!callBack.IsBound()) return *this;
        detail::HeldClosure stored(new Stored(std::move(callBack)),
                                   [](void* delegate) { delete static_cast<Stored*>(delegate); });
        detail::Call<T> call{};
        call.fn = [](void* delegate, detail::Param<T> data) {
            static_cast<const Stored*>(delegate)->InvokeIfBound(data);
        };
        call.object = stored.get();
        call.target = static_cast<const Stored*>(stored.get())->Target();
        call.index = index;
        list.held.push_back(std::move(stored));
        list.calls.push_back(call);
        ++list.generation;
        return *this;
    }

    template <class T, class C, class Arg>
    SignalBus& SubMember(C* subscriber, void (C::*handler)(Arg)) {
        auto& list = GetList<T>();
        std::size_t index = Count(list);
        // A member handler without its object is unbound: never called.
        if (!subscriber || !handler) return *this;
        // Written where it stays: a Call built on the stack and copied in is
        // reloaded in words that span its pending stores (a store-forwarding
        // stall, a third of a subscribe).
        SetMemberCall<T>(list.calls.emplace_back(), list, subscriber, handler, index);
        ++list.generation;
        return *this;
    }

    // Calls every handler in order, each guarded (the guard costs nothing
    // until a handler throws), with the payload as Carried or Image holds it.
    // The list must not change while it is walked; should a handler change it
    // all the same, the walk goes on by position in the changed list.
    template <class T, class Carry>
    static void Walk(detail::List<T>& list, Carry data) {
        const std::uint32_t generation = list.generation;
        const detail::Call<T>* const calls = list.calls.data();
        const detail::Call<T>* const end = calls + list.calls.size();
        // Calls one handler; true once the list has changed. Its place is
        // worked out only for an error line.
        auto step = [&](const detail::Call<T>* call) {
            try {
                call->fn(call->object, data);
            } catch (...) {
                ReportError(list, static_cast<std::size_t>(call - calls), std::current_exception());
            }
            return list.generation != generation;
        };
        const detail::Call<T>* call = calls;
        // Two handlers a turn, an odd one first: a walk of cheap handlers
        // waits on its taken branches (a call and its return each, and the
        // branch back), and this saves one branch back in two.
        if ((end - call) & 1) {
            if (step(call)) [[unlikely]]
                return WalkChanged<T, Carry>(list, 1, data);
            ++call;
        }
        for (; call != end; call += 2) {
            if (step(call)) [[unlikely]]
                return WalkChanged<T, Carry>(list, static_cast<std::size_t>(call - calls) + 1, data);
            if (step(call + 1)) [[unlikely]]
                return WalkChanged<T, Carry>(list, static_cast<std::size_t>(call - calls) + 2, data);
        }
    }
    // The rest of a walk after a handler changed the list: by position, the
    // bounds read again after every call.
    template <class T, class Carry>
    [[gnu::noinline, gnu::cold]] static void WalkChanged(detail::List<T>& list, std::size_t i, Carry data) {
        for (; i < list.calls.size(); ++i) {
            try {
                list.calls[i].fn(list.calls[i].object, data);
            } catch (...) {
                ReportError(list, i, std::current_exception());
            }
        }
    }
    // Reads the handler's place from the list as it is after the call (the
    // handler may have changed it).
    template <class T>
    [[gnu::noinline, gnu::cold]] static void ReportError(const detail::List<T>& list, std::size_t i,
                                                         std::exception_ptr error) {
        detail::ReportHandlerError(detail::PayloadName<T>(), i < list.calls.size() ? list.calls[i].index : i,
                                   std::move(error));
    }

    // The lookup is inlined into every Fire; making a list is not.
    template <class T>
    [[gnu::always_inline]] detail::List<T>& GetList() {
        std::size_t id = detail::payloadId<T>;
        if (id < _dictionary.size() && _dictionary[id]) [[likely]]
            return static_cast<detail::List<T>&>(*_dictionary[id]);
        return MakeList<T>(id);
    }
    template <class T>
    [[gnu::noinline]] detail::List<T>& MakeList(std::size_t id) {
        if (id >= _dictionary.size()) _dictionary.resize(id + 1);
        auto& slot = _dictionary[id];
        slot = std::make_unique<detail::List<T>>();
        return static_cast<detail::List<T>&>(*slot);
    }

    template <class T, class C, class Arg>
    static void SetMemberCall(detail::Call<T>& call, detail::List<T>& list, C* subscriber, void (C::*handler)(Arg),
                              std::size_t index) {
        using M = void (C::*)(Arg);
        call.object = subscriber;
        call.target = subscriber;
        call.index = index;
#ifdef TP_SIGNAL_RESOLVED_MEMBERS
        // The second word of a member pointer is the object's adjustment; the
        // resolved function expects the object unadjusted only when it is 0.
        // It takes what a call passes only when its parameter is Param<T>.
        if constexpr (std::is_same_v<Arg, detail::Param<T>>) {
            std::uintptr_t words[2];
            static_assert(sizeof(M) == sizeof(words));
            std::memcpy(words, &handler, sizeof(M));
            if (words[1] == 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
                call.fn = reinterpret_cast<void (*)(void*, detail::Param<T>)>(subscriber->*handler);
#pragma GCC diagnostic pop
                return;
            }
        }
#endif
        static_assert(sizeof(C*) + sizeof(M) <= sizeof(detail::MemberRecord::bytes),
                      "member function pointer too large");
        if (list.recordsUsed == list.records.size()) list.records.emplace_back();
        detail::MemberRecord& record = list.records[list.recordsUsed++];
        std::memcpy(record.bytes, &subscriber, sizeof(C*));
        std::memcpy(record.bytes + sizeof(C*), &handler, sizeof(M));
        call.object = &record;
        call.fn = &CallThroughMember<T, C, Arg>;
    }

    // NOTE: the undefined-behaviour sanitizer's type check of this call is
    // left out: it takes the object address as adjusted for a handler of a
    // secondary base class for the start of a C, and reports a valid call.
    template <class T, class C, class Arg>
    __attribute__((no_sanitize("vptr"))) static void CallThroughMember(void* record, detail::Param<T> data) {
        const auto* r = static_cast<const detail::MemberRecord*>(record);
        C* subscriber;
        void (C::*handler)(Arg);
        std::memcpy(&subscriber, r->bytes, sizeof(C*));
        std::memcpy(&handler, r->bytes + sizeof(C*), sizeof(handler));
        (subscriber->*handler)(data);
    }

    template <class T>
    static void RemoveLast(detail::List<T>& list, const void* target) {
        auto& calls = list.calls;
        for (std::size_t i = calls.size(); i-- > 0;) {
            if (calls[i].target != target) continue;
            for (std::size_t j = i + 1; j < calls.size(); ++j) --calls[j].index;
            calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(i));
            --list.subscribed;
            ++list.generation;
            return;
        }
    }

    // Cold, and given its own copy: a payload whose address is never taken on
    // the hot path stays in registers instead of being built on the stack
    // field by field and reloaded in words (a store-forwarding stall).
    template <class T>
    [[gnu::noinline, gnu::cold]] static void TraceImage(const detail::Image<T>& image) {
        TraceFire(image.Payload());
    }
    template <class T>
    [[gnu::noinline, gnu::cold]] static void TraceFire(T data) {
        Platform::Trace::Emit("signal", [&](Platform::Trace::Writer& w) {
            w.Field("type", detail::PayloadName<T>());
            if constexpr (requires { data.TraceFields(w); }) data.TraceFields(w);
        });
    }

    // Indexed by payload id; an empty slot is a type never used with this bus.
    std::vector<std::unique_ptr<detail::ListBase>> _dictionary;
    // The lists subscribed to since the last Clear.
    std::vector<detail::ListBase*> _holding;
};

}  // namespace Template::Scripts::Signal
