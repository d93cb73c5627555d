#pragma once
// Reads and writes of a section's numbers that the background writer may read at the
// same moment: relaxed atomics on the element itself (plain loads and stores on the
// machines we build for). The compilers' builtins, as not every standard library we build
// with has std::atomic_ref.
#include <type_traits>

namespace Template::Scripts::Savable {

template <typename T>
inline void StoreLive(T& element, T value) {
    static_assert(std::is_arithmetic_v<T>);
    __atomic_store(&element, &value, __ATOMIC_RELAXED);
}

template <typename T>
inline T LoadLive(const T& element) {
    static_assert(std::is_arithmetic_v<T>);
    T value;
    __atomic_load(const_cast<T*>(&element), &value, __ATOMIC_RELAXED);
    return value;
}

// A count published after the entries it covers, and read before them: a reader that
// sees the count sees every entry below it.
template <typename T>
inline void Publish(T& element, T value) {
    static_assert(std::is_arithmetic_v<T>);
    __atomic_store(&element, &value, __ATOMIC_RELEASE);
}

template <typename T>
inline T LoadPublished(const T& element) {
    static_assert(std::is_arithmetic_v<T>);
    T value;
    __atomic_load(const_cast<T*>(&element), &value, __ATOMIC_ACQUIRE);
    return value;
}

}  // namespace Template::Scripts::Savable
