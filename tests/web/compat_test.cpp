// The browser build's completions of the standard library (backends/web/
// compat): floating-point to_chars and from_chars, bit_cast and coroutines,
// compiled with emscripten and run under node. The game's trace, its number
// formatting (money, "1.5K") and the input scripts' times go through them.
// The cases are those of a complete standard library: the file also builds
// and passes with the host compiler (g++ -std=c++20 compat_test.cpp).
#include <bit>
#include <charconv>
#include <cmath>
#include <coroutine>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

#include "web_check.h"

namespace {

using WebCheck::Expect;

// Passes value on in its own type, so a float reaches the float overload and gets a float's
// digits. Format 0 calls the overload without a format argument; a number other than 0 or 1 means
// fixed. to_chars writes no terminator, so the string ends at r.ptr. A failure becomes "<error>",
// which equals no expected text and so fails its case.
template <class T>
std::string Chars(T value, int format) {
    // Room for the longest fixed forms: the largest double has 309 digits before the point, and
    // the smallest ones need over 320 after it.
    char buffer[400];
    std::to_chars_result r = format == 0 ? std::to_chars(buffer, buffer + sizeof buffer, value)
                             : format == 1
                                 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return "<error>";
    return std::string(buffer, r.ptr);
}

struct DoubleCase {
    double value;
    int format;  // 0 shortest, 1 scientific, 2 fixed
    const char* text;
};

// What the standard to_chars writes: the fewest digits that read back,
// fixed or scientific by length (fixed on a tie), exponents of two digits
// at least.
const DoubleCase kDoubles[] = {
    {0.0, 0, "0"},
    {-0.0, 0, "-0"},
    {1.0, 0, "1"},
    {-2.5, 0, "-2.5"},
    {0.1, 0, "0.1"},
    {100.0, 0, "100"},
    {1234500000.0, 0, "1234500000"},
    {123456789012.0, 0, "123456789012"},
    {1e20, 0, "1e+20"},
    {1e21, 0, "1e+21"},
    {0.001, 0, "0.001"},
    {0.0001, 0, "1e-04"},
    {1e-5, 0, "1e-05"},
    {1.5e-7, 0, "1.5e-07"},
    {1.0 / 3.0, 0, "0.3333333333333333"},
    {2.0 / 3.0, 0, "0.6666666666666666"},
    {9007199254740993.0, 0, "9007199254740992"},
    {5e-324, 0, "5e-324"},
    {1.7976931348623157e308, 0, "1.7976931348623157e+308"},
    {1.5e9, 1, "1.5e+09"},
    {120.0, 1, "1.2e+02"},
    {1.0, 1, "1e+00"},
    {1.5, 2, "1.5"},
    {120.0, 2, "120"},
    {1e20, 2, "100000000000000000000"},
    {1.5e-7, 2, "0.00000015"},
    {std::numeric_limits<double>::infinity(), 0, "inf"},
    {-std::numeric_limits<double>::infinity(), 0, "-inf"},
    {std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
};

struct FloatCase {
    float value;
    int format;
    const char* text;
};

// These are shortest for a float: widened to double first, 0.1f would come out as
// 0.10000000149011612.
const FloatCase kFloats[] = {
    {0.1f, 0, "0.1"},
    {1.1f, 0, "1.1"},
    {16777216.0f, 0, "16777216"},
    {1e10f, 0, "1e+10"},
    {3.4028235e38f, 0, "3.4028235e+38"},
    {1.5e9f, 1, "1.5e+09"},
    {0.3f, 1, "3e-01"},
    {1500.0f, 2, "1500"},
    {2.25f, 2, "2.25"},
};

struct ParseCase {
    const char* text;
    std::errc ec;
    // Compared only when ec is success.
    double value;
    // Zero when nothing matches; an out-of-range number still counts in full, 5 for "1e999".
    int used;  // characters read
};

// An exponent without digits is left unread, so "1e" stops after 1 character, and "0x10" stops at
// the x. Unlike strtod, a leading plus or space is refused.
const ParseCase kParses[] = {
    {"2.5", std::errc(), 2.5, 3},
    {"-0.125", std::errc(), -0.125, 6},
    {".5", std::errc(), 0.5, 2},
    {"1e3", std::errc(), 1000.0, 3},
    {"1e3x", std::errc(), 1000.0, 3},
    {"1e", std::errc(), 1.0, 1},
    {"0x10", std::errc(), 0.0, 1},
    {"12 34", std::errc(), 12.0, 2},
    {"+1", std::errc::invalid_argument, 0, 0},
    {" 1", std::errc::invalid_argument, 0, 0},
    {"abc", std::errc::invalid_argument, 0, 0},
    {"", std::errc::invalid_argument, 0, 0},
    {"1e999", std::errc::result_out_of_range, 0, 5},
};

// Holds the bare handle and has no destructor, so its holder must destroy the coroutine's frame.
struct Task {
    struct promise_type {
        int steps = 0;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Suspends before the body, so calling the coroutine changes nothing until the first
        // resume.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Stopping here keeps the frame alive after the body ends; otherwise it would free itself,
        // and done() and destroy() would use a dangling handle.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

// The frame keeps the reference, not a copy, so the caller's int must outlive the coroutine's last
// resume.
Task Count(int& counter) {
    ++counter;
    co_await std::suspend_always{};
    ++counter;
}

}  // namespace

int main() {
    for (const DoubleCase& c : kDoubles) {
        std::string got = Chars(c.value, c.format);
        // Comparing text also tells -0 from 0 and lets nan match, which comparing values would
        // not.
        Expect(got == c.text,
               "to_chars(double " + std::string(c.text) + ", format " + std::to_string(c.format) + ") gave " + got);
    }
    for (const FloatCase& c : kFloats) {
        std::string got = Chars(c.value, c.format);
        Expect(got == c.text,
               "to_chars(float " + std::string(c.text) + ", format " + std::to_string(c.format) + ") gave " + got);
    }
    // Every shortest form reads back as the same value.
    for (double v : {0.1, 0.2, 0.3, 1e-300, 123.456, 6.02214076e23, 1.0 / 7.0}) {
        std::string text = Chars(v, 0);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        Expect(back == v, "to_chars then from_chars of " + text);
    }
    // 1234.5 needs six characters, so three cannot hold it.
    char small[3];
    Expect(std::to_chars(small, small + sizeof small, 1234.5).ec == std::errc::value_too_large,
           "a short buffer is refused");

    for (const ParseCase& c : kParses) {
        // A marker no case expects: on invalid_argument from_chars must leave the value untouched,
        // so it must still be -7 afterwards.
        double value = -7;
        std::string text = c.text;
        std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
        bool ok = r.ec == c.ec && r.ptr - text.data() == c.used && (c.ec != std::errc() || value == c.value);
        if (c.ec == std::errc::invalid_argument) ok = ok && value == -7;
        Expect(ok, "from_chars(\"" + text + "\") read " + std::to_string(r.ptr - text.data()) + " characters as " +
                       std::to_string(value));
    }
    // Only the given range is read, not what follows it.
    const char digits[] = "1234";
    double two = 0;
    // The range ends before the 3, with no terminator there; reading on to the end of the array
    // would give 1234.
    std::from_chars(digits, digits + 2, two);
    Expect(two == 12.0, "from_chars stops at the end of the range");
    const std::string tenth = "0.1";
    float f = 0;
    Expect(std::from_chars(tenth.data(), tenth.data() + tenth.size(), f).ec == std::errc() && f == 0.1f,
           "from_chars of a float");

    // Sign 0, exponent field 127 and an empty fraction: 127 shifted left by 23 is 0x3f800000.
    Expect(std::bit_cast<std::uint32_t>(1.0f) == 0x3f800000u, "bit_cast of 1.0f");
    // The exponent field is 0x400, or 1024; less the bias of 1023 that leaves 2 to the power 1.
    Expect(std::bit_cast<double>(std::uint64_t{0x4000000000000000}) == 2.0, "bit_cast to double");

    int counter = 0;
    Task task = Count(counter);
    Expect(counter == 0 && !task.handle.done(), "a coroutine waits at its start");
    task.handle.resume();
    Expect(counter == 1, "a coroutine runs to its first wait");
    // Resumes after the co_await, makes the second increment and stops at the final suspension,
    // where done() turns true.
    task.handle.resume();
    Expect(counter == 2 && task.handle.done(), "a coroutine runs to its end");
    // Must come after the last done(), since the handle is invalid from here on.
    task.handle.destroy();

    return WebCheck::Finish("compat_test");
}
