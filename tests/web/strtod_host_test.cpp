// The browser build's strtod and strtof (backends/web/strtod.cpp, built here
// under names of their own) read long numbers as the host's C library does:
// hundreds to a hundred thousand digits, the point anywhere among them,
// exact halfway values with a last non-zero digit far past the digits the
// reader keeps. Same bits, same end, and ERANGE for the same overflows and
// underflows to zero.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" double tp_strtod(const char* s, char** end);
extern "C" float tp_strtof(const char* s, char** end);

namespace {

std::uint64_t g_state = 25;
std::uint64_t Next() {  // splitmix64: the same numbers on every machine
    std::uint64_t z = (g_state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

std::string Zeros(std::size_t n) { return std::string(n, '0'); }

// A decimal of the value with digits digits after the point ("%.*Le": exact
// for a long double when there are enough of them).
std::string Exact(long double v, int digits) {
    std::vector<char> text(static_cast<std::size_t>(digits) + 64);
    std::snprintf(text.data(), text.size(), "%.*Le", digits, v);
    return text.data();
}

// Inserts more before the exponent of an "%e" text.
std::string BeforeExponent(const std::string& e, const std::string& more) {
    std::size_t at = e.find('e');
    return e.substr(0, at) + more + e.substr(at);
}

std::vector<std::string> LongNumbers() {
    std::vector<std::string> texts = {
        "1" + Zeros(1000) + "e-1000",           // 1
        "1" + Zeros(900) + "e-550",             // 1e350: past a double
        "1" + Zeros(900) + "e-600",             // 1e300
        "0." + Zeros(1000) + "1e1001",          // 1
        "-0." + Zeros(5000) + "25e5000",        // -0.25
        "9" + Zeros(100000) + "e-100000",       // 9, a hundred thousand digits
        Zeros(2000) + "1.5",                    // leading zeros only
        "1." + Zeros(2000) + "1",               // a tail past the kept digits
        "1" + Zeros(309),                       // 1e309: past a double, no exponent
        "17976931348623157" + Zeros(292),       // the largest double, spelt out
        "0." + Zeros(330) + "1" + Zeros(1000),  // 1e-331: below every double
    };
    for (int n : {799, 800, 801, 802, 1000, 1600}) {
        texts.push_back("1" + Zeros(static_cast<std::size_t>(n)) + "e-" + std::to_string(n));
        texts.push_back("3" + Zeros(static_cast<std::size_t>(n)) + ".5e-" + std::to_string(n + 1));
        texts.push_back("0." + Zeros(static_cast<std::size_t>(n)) + "7e" + std::to_string(n - 300));
        std::string digits;
        for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + Next() % 10);
        digits[0] = '4';
        for (int point : {1, n / 2, n - 1})
            for (int exponent : {-n, -point, 300 - point, -300 - point})
                texts.push_back(digits.substr(0, static_cast<std::size_t>(point)) + "." +
                                digits.substr(static_cast<std::size_t>(point)) + "e" + std::to_string(exponent));
    }
    // Halfway between two neighbouring doubles (and floats), spelt out in
    // full: ties to even; the same with a 1 far past the kept digits: up;
    // and a little below: down.
    for (int i = 0; i < 300; ++i) {
        std::uint64_t bits = Next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d) || d == 0) continue;
        d = std::fabs(d);
        long double mid = (static_cast<long double>(d) + std::nextafter(d, HUGE_VAL)) / 2;
        std::string tie = Exact(mid, 1100);
        texts.push_back(tie);
        texts.push_back(BeforeExponent(tie, Zeros(200) + "1"));
        std::string below = tie;
        below[below.find('e') - 1] = '9';
        texts.push_back(below);
        float f = static_cast<float>(d);
        if (!std::isfinite(f) || f == 0) continue;
        double fmid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, HUGE_VALF))) / 2;
        std::string ftie = Exact(fmid, 900);
        texts.push_back(ftie);
        texts.push_back(BeforeExponent(ftie, Zeros(100) + "1"));
    }
    return texts;
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the result is one of those that must set ERANGE: an overflow, or
// a non-zero number read as zero (a subnormal result is the library's choice).
template <typename T>
bool RangeMatters(T v) {
    return v == 0 || std::isinf(v) || std::fabs(v) >= std::numeric_limits<T>::min();
}

template <typename T>
void Compare(const std::string& text, T (*ours)(const char*, char**), T (*hosts)(const char*, char**)) {
    char* ourEnd = nullptr;
    char* hostEnd = nullptr;
    errno = 0;
    T got = ours(text.c_str(), &ourEnd);
    bool ourRange = errno == ERANGE;
    errno = 0;
    T want = hosts(text.c_str(), &hostEnd);
    bool hostRange = errno == ERANGE;
    std::string shown = text.size() > 80 ? text.substr(0, 40) + "..." + text.substr(text.size() - 40) : text;
    EXPECT_TRUE(SameBits(got, want)) << shown << " (" << text.size() << " characters): " << got << " for " << want;
    EXPECT_EQ(ourEnd - text.c_str(), hostEnd - text.c_str()) << shown;
    if (RangeMatters(want)) {
        EXPECT_EQ(ourRange, hostRange) << shown;
    }
}

TEST(WebStrtod, LongNumbersReadAsTheHostReadsThem) {
    std::vector<std::string> texts = LongNumbers();
    ASSERT_GT(texts.size(), 1000u);
    for (const std::string& text : texts) {
        Compare<double>(text, tp_strtod, std::strtod);
        Compare<float>(text, tp_strtof, std::strtof);
    }
}

}  // namespace
