#pragma once
// Typed publish/subscribe channel of one scene. A payload's type alone selects
// its handlers; delivery is synchronous and in subscription order.
//
// A payload type may declare `static constexpr const char* SignalName` and
// `void TraceFields(Platform::Trace::Writer&) const` for the trace stream.
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/delegate.h"
#include "platform/trace.h"

namespace Template::Scripts::Signal {

namespace detail {
std::size_t NextPayloadId();
template <class T>
std::size_t PayloadId() {
    static const std::size_t id = NextPayloadId();
    return id;
}
struct ListBase {
    virtual ~ListBase() = default;
};
template <class T>
struct List final : ListBase {
    std::vector<Platform::Delegate<void(T)>> handlers;
};
template <class T>
std::string_view PayloadName() {
    if constexpr (requires { T::SignalName; })
        return T::SignalName;
    else
        return typeid(T).name();
}
void ReportHandlerError(std::string_view payload, std::size_t handlerIndex, std::exception_ptr error);
}  // namespace detail

class SignalBus {
public:
    SignalBus() = default;
    SignalBus(const SignalBus&) = delete;
    SignalBus& operator=(const SignalBus&) = delete;

    template <class T>
    SignalBus& Sub(Platform::Delegate<void(T)> callBack) {
        GetList<T>().handlers.push_back(std::move(callBack));
        return *this;
    }
    template <class T, class C>
    SignalBus& Sub(C* subscriber, void (C::*handler)(T)) {
        return Sub<T>(Platform::Delegate<void(T)>(subscriber, handler));
    }

    // Removes the most recent handler bound to the same object.
    template <class T>
    SignalBus& UnSub(Platform::Delegate<void(T)> callBack) {
        auto& handlers = GetList<T>().handlers;
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            if (it->Target() == callBack.Target() && it->IsBound()) {
                handlers.erase(std::next(it).base());
                break;
            }
        }
        return *this;
    }
    template <class T, class C>
    SignalBus& UnSub(C* subscriber, void (C::*handler)(T)) {
        return UnSub<T>(Platform::Delegate<void(T)>(subscriber, handler));
    }

    template <class T>
    SignalBus& Fire(T data) {
        auto& handlers = GetList<T>().handlers;
        if (Platform::Trace::Active()) TraceFire(data);
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            try {
                handlers[i].InvokeIfBound(data);
            } catch (...) {
                detail::ReportHandlerError(detail::PayloadName<T>(), i, std::current_exception());
            }
        }
        return *this;
    }

    // Number of handlers of T (creates the list, like Fire does).
    template <class T>
    std::size_t HandlerCount() {
        return GetList<T>().handlers.size();
    }

    void Clear() { _dictionary.clear(); }
    void Dispose() { Clear(); }

private:
    // The lookup is inlined into every Fire; making a list is not.
    template <class T>
    [[gnu::always_inline]] detail::List<T>& GetList() {
        std::size_t id = detail::PayloadId<T>();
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

    template <class T>
    static void TraceFire(const T& data) {
        Platform::Trace::Emit("signal", [&](Platform::Trace::Writer& w) {
            w.Field("type", detail::PayloadName<T>());
            if constexpr (requires { data.TraceFields(w); }) data.TraceFields(w);
        });
    }

    // Indexed by payload id; an empty slot is a type never used with this bus.
    std::vector<std::unique_ptr<detail::ListBase>> _dictionary;
};

}  // namespace Template::Scripts::Signal
