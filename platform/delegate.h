#pragma once
// A callable that remembers the object it is bound to. Handlers and callbacks
// that belong to no object (plain functions) are skipped by their dispatchers,
// so the distinction has to survive type erasure.
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace Platform {

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A member function bound to its object. Stored inline and called through
    // one function pointer: the signal bus calls these on every fire.
    template <class C>
    Delegate(C* target, R (C::*method)(Args...)) : _target(target), _object(target) {
        using M = R (C::*)(Args...);
        static_assert(sizeof(M) <= sizeof(_method), "member function pointer too large");
        std::memcpy(_method, &method, sizeof(M));
        _invoke = [](const Delegate& d, Args... a) -> R {
            M m;
            std::memcpy(&m, d._method, sizeof(M));
            return (static_cast<C*>(d._object)->*m)(std::forward<Args>(a)...);
        };
    }

    // A closure bound to an explicit owner.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, Args...>>>
    Delegate(const void* target, F&& f) : _target(target), _fn(std::forward<F>(f)) {}

    // A closure object: bound to itself. A plain function pointer: unbound.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, Delegate>>>
    Delegate(F&& f) : _fn(std::forward<F>(f)) {
        if constexpr (!std::is_pointer_v<std::decay_t<F>> && !std::is_function_v<std::remove_reference_t<F>>)
            _target = &_fn;
    }

    bool IsEmpty() const { return !_invoke && !_fn; }
    bool IsBound() const { return !IsEmpty() && _target != nullptr; }
    const void* Target() const { return _target; }
    R operator()(Args... args) const {
        if (_invoke) return _invoke(*this, std::forward<Args>(args)...);
        return _fn(std::forward<Args>(args)...);
    }
    // Calls a bound delegate; false, without a call, for an unbound one
    // (empty, or a member handler or closure without an object). Member
    // handlers, the dispatchers' usual case, are tested first.
    bool InvokeIfBound(Args... args) const {
        if (_invoke) [[likely]] {
            if (!_target) return false;
            _invoke(*this, std::forward<Args>(args)...);
            return true;
        }
        if (!_fn || !_target) return false;
        _fn(std::forward<Args>(args)...);
        return true;
    }

private:
    const void* _target = nullptr;
    void* _object = nullptr;
    R (*_invoke)(const Delegate&, Args...) = nullptr;
    alignas(void*) unsigned char _method[2 * sizeof(void*)] = {};
    std::function<R(Args...)> _fn;
};

using Action = Delegate<void()>;

}  // namespace Platform
