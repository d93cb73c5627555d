#pragma once
// A type's readable name ("Platform::ParticleSystem"), made by the compiler:
// error lines that name a kind need no demangler at run time (libc++abi's
// is some 50 KB of the browser build's code).
#include <cstddef>
#include <string_view>

namespace Platform {

namespace detail {

// The compiler's own spelling of T, cut out of the function's signature:
//   GCC:   "... TypeSpelling() [with T = Platform::ParticleSystem; std::string_view = ...]"
//   clang: "... TypeSpelling() [T = Platform::ParticleSystem]"
template <class T>
constexpr std::string_view TypeSpelling() {
    std::string_view s = __PRETTY_FUNCTION__;
#if defined(__clang__)
    constexpr std::string_view start = "[T = ";
    std::size_t from = s.find(start) + start.size();
    std::size_t to = s.rfind(']');
#else
    constexpr std::string_view start = "[with T = ";
    std::size_t from = s.find(start) + start.size();
    std::size_t to = s.find(';', from);
    if (to == std::string_view::npos) to = s.rfind(']');
#endif
    return s.substr(from, to - from);
}

// GCC names the anonymous namespace "{anonymous}"; the demangler and clang
// say "(anonymous namespace)", which the readable name keeps to.
inline constexpr std::string_view kGccAnonymous = "{anonymous}";
inline constexpr std::string_view kAnonymous = "(anonymous namespace)";

constexpr std::size_t ReadableLength(std::string_view spelling) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < spelling.size();) {
        if (spelling.substr(i, kGccAnonymous.size()) == kGccAnonymous) {
            n += kAnonymous.size();
            i += kGccAnonymous.size();
        } else {
            ++n;
            ++i;
        }
    }
    return n;
}

// prefix + T's readable name, as a zero-terminated constant.
template <std::size_t N>
struct FixedText {
    char text[N + 1] = {};
};

template <class T, const std::string_view& Prefix>
constexpr auto MakeLabel() {
    constexpr std::string_view spelling = TypeSpelling<T>();
    FixedText<Prefix.size() + ReadableLength(spelling)> out;
    std::size_t n = 0;
    for (char c : Prefix) out.text[n++] = c;
    for (std::size_t i = 0; i < spelling.size();) {
        if (spelling.substr(i, kGccAnonymous.size()) == kGccAnonymous) {
            for (char c : kAnonymous) out.text[n++] = c;
            i += kGccAnonymous.size();
        } else {
            out.text[n++] = spelling[i++];
        }
    }
    return out;
}

inline constexpr std::string_view kNoPrefix = "";

template <class T, const std::string_view& Prefix>
inline constexpr auto kLabel = MakeLabel<T, Prefix>();

}  // namespace detail

// T's name with its namespaces, as the demangler writes it.
template <class T>
constexpr std::string_view TypeName() {
    return detail::kLabel<T, detail::kNoPrefix>.text;
}

// Prefix followed by T's name, zero-terminated, for tables of C strings.
template <class T, const std::string_view& Prefix>
constexpr const char* PrefixedTypeName() {
    return detail::kLabel<T, Prefix>.text;
}

}  // namespace Platform
