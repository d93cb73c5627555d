#pragma once
// Typed publish/subscribe channel of one scene. A payload's type alone selects
// its handlers; delivery is synchronous and in subscription order.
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
    void (*fn)(void* object, T);
    void* object;
    // The subscriber (UnSub looks for it).
    const void* target;
    // The handler's place among all handlers of its type, for error lines.
    std::size_t index;
};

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
};
template <class T>
struct List final : ListBase {
    // Bound handlers in subscription order. Empty and unbound handlers are
    // never called, so they are only counted.
    std::vector<Call<T>> calls;
    std::size_t subscribed = 0;
    // Changes with every change of calls, so that a walk notices one.
    std::uint32_t generation = 0;
    // What a Call's object points to when it is not the subscriber itself
    // (closures, member records), kept where its address stays put.
    std::vector<std::shared_ptr<void>> held;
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
        auto& list = GetList<T>();
        std::size_t index = list.subscribed++;
        if (!callBack.IsBound()) return *this;
        auto stored = std::make_shared<Platform::Delegate<void(T)>>(std::move(callBack));
        detail::Call<T> call{};
        call.fn = [](void* closure, T data) {
            static_cast<const Platform::Delegate<void(T)>*>(closure)->InvokeIfBound(std::move(data));
        };
        call.object = stored.get();
        call.target = stored->Target();
        call.index = index;
        list.held.push_back(std::move(stored));
        list.calls.push_back(call);
        ++list.generation;
        return *this;
    }
    template <class T, class C>
    SignalBus& Sub(C* subscriber, void (C::*handler)(T)) {
        auto& list = GetList<T>();
        std::size_t index = list.subscribed++;
        // A member handler without its object is unbound: never called.
        if (!subscriber || !handler) return *this;
        list.calls.push_back(MemberCall(list, subscriber, handler, index));
        ++list.generation;
        return *this;
    }

    // Removes the most recent handler bound to the same object.
    template <class T>
    SignalBus& UnSub(Platform::Delegate<void(T)> callBack) {
        RemoveLast(GetList<T>(), callBack.Target());
        return *this;
    }
    template <class T, class C>
    SignalBus& UnSub(C* subscriber, void (C::*)(T)) {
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
    void Clear() {
        for (auto& list : _dictionary)
            if (list) list->Clear();
    }
    void Dispose() { Clear(); }

private:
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

    template <class T, class C>
    static detail::Call<T> MemberCall(detail::List<T>& list, C* subscriber, void (C::*handler)(T),
                                      std::size_t index) {
        using M = void (C::*)(T);
        detail::Call<T> call{};
        call.object = subscriber;
        call.target = subscriber;
        call.index = index;
#ifdef TP_SIGNAL_RESOLVED_MEMBERS
        // The second word of a member pointer is the object's adjustment; the
        // resolved function expects the object unadjusted only when it is 0.
        std::uintptr_t words[2];
        static_assert(sizeof(M) == sizeof(words));
        std::memcpy(words, &handler, sizeof(M));
        if (words[1] == 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
            call.fn = reinterpret_cast<void (*)(void*, T)>(subscriber->*handler);
#pragma GCC diagnostic pop
            return call;
        }
#endif
        static_assert(sizeof(C*) + sizeof(M) <= sizeof(detail::MemberRecord::bytes), "member function pointer too large");
        if (list.recordsUsed == list.records.size()) list.records.emplace_back();
        detail::MemberRecord& record = list.records[list.recordsUsed++];
        std::memcpy(record.bytes, &subscriber, sizeof(C*));
        std::memcpy(record.bytes + sizeof(C*), &handler, sizeof(M));
        call.object = &record;
        call.fn = &CallThroughMember<T, C>;
        return call;
    }

    // NOTE: the undefined-behaviour sanitizer's type check of this call is
    // left out: it takes the object address as adjusted for a handler of a
    // secondary base class for the start of a C, and reports a valid call.
    template <class T, class C>
    __attribute__((no_sanitize("vptr"))) static void CallThroughMember(void* record, T data) {
        const auto* r = static_cast<const detail::MemberRecord*>(record);
        C* subscriber;
        void (C::*handler)(T);
        std::memcpy(&subscriber, r->bytes, sizeof(C*));
        std::memcpy(&handler, r->bytes + sizeof(C*), sizeof(handler));
        (subscriber->*handler)(std::move(data));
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
};

}  // namespace Template::Scripts::Signal
