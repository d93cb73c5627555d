// The browser build's strtod and strtof (backends/web/strtod.cpp), compiled
// with emscripten and run under node: the content's numbers are read
// through them. Nearest value with ties to even, what is consumed, ERANGE,
// and every double and float written by printf read back as itself. The
// cases are those of any correct C library: the file also builds and passes
// with the host compiler against its own (g++ strtod_test.cpp).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "web_check.h"

namespace {

using WebCheck::Expect;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr int kAll = -1;  // the whole text is consumed

struct Case {
    const char* text;
    double value;  // NaN: a NaN is expected
    int consumed;  // characters read, or kAll
    bool range;    // ERANGE expected
};

const Case kDoubles[] = {
    {"0", 0.0, kAll, false},
    {"-0", -0.0, kAll, false},
    {"  \t12", 12.0, kAll, false},
    {"+1.5", 1.5, kAll, false},
    {".5", 0.5, kAll, false},
    {"5.", 5.0, kAll, false},
    {"0.1", 0.1, kAll, false},
    {"-3.25e2", -325.0, kAll, false},
    {"1e5x", 1e5, 3, false},
    {"1e", 1.0, 1, false},
    {"1e+", 1.0, 1, false},
    {"1.2.3", 1.2, 3, false},
    {"", 0.0, 0, false},
    {"-", 0.0, 0, false},
    {".", 0.0, 0, false},
    {"x1", 0.0, 0, false},
    {"0x", 0.0, 1, false},
    {"0x1p3", 8.0, kAll, false},
    {"0x1.8p-2", 0.375, kAll, false},
    {"-0X.8", -0.5, kAll, false},
    {"0x1p", 1.0, 3, false},
    {"0x1.fffffffffffff8p0", 2.0, kAll, false},  // a tie, to even
    {"0x1.fffffffffffff7ffffp0", 0x1.fffffffffffffp0, kAll, false},
    {"0x1p-1074", 0x1p-1074, kAll, false},
    {"0x1p-1075", 0.0, kAll, true},  // a tie with zero, to even
    {"0x1.0000000000001p-1075", 0x1p-1074, kAll, false},
    {"0x1p1024", kInf, kAll, true},
    {"inf", kInf, kAll, false},
    {"-Infinity", -kInf, kAll, false},
    {"INFx", kInf, 3, false},
    {"nan", NAN, kAll, false},
    {"NaN(123)", NAN, kAll, false},
    {"nan(", NAN, 3, false},
    {"9007199254740993", 9007199254740992.0, kAll, false},  // ties to even
    {"9007199254740995", 9007199254740996.0, kAll, false},
    {"9007199254740993.0000000000000000000000001", 9007199254740994.0, kAll, false},
    {"1.00000000000000011102230246251565404236316680908203125", 1.0, kAll, false},
    {"1.000000000000000111022302462515654042363166809082031250000001", 0x1.0000000000001p0, kAll, false},
    {"1.7976931348623157e308", 0x1.fffffffffffffp1023, kAll, false},
    {"1.7976931348623158e308", 0x1.fffffffffffffp1023, kAll, false},
    {"1.7976931348623159e308", kInf, kAll, true},
    {"1e309", kInf, kAll, true},
    {"-1e99999999999", -kInf, kAll, true},
    {"4.9406564584124654e-324", 0x1p-1074, kAll, false},
    {"2.4703282292062328e-324", 0x1p-1074, kAll, false},
    {"2.4703282292062327e-324", 0.0, kAll, true},
    {"1e-400", 0.0, kAll, true},
    {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022, kAll, false},
    {"2.2250738585072014e-308", 0x1p-1022, kAll, false},
    {"0.0000000000e5000", 0.0, kAll, false},
    {"123456789012345678901234567890", 123456789012345678901234567890.0, kAll, false},
    {"0000000001.5000000", 1.5, kAll, false},
};

struct FloatCase {
    const char* text;
    float value;
    bool range;
};

const FloatCase kFloats[] = {
    {"0.1", 0.1f, false},
    {"16777217", 16777216.0f, false},  // ties to even
    {"16777219", 16777220.0f, false},
    {"3.4028235e38", 0x1.fffffep127f, false},
    {"3.4028235677973e38", 0x1.fffffep127f, false},
    {"3.4028236e38", kInfF, true},
    {"1e39", kInfF, true},
    {"1.17549435e-38", 0x1p-126f, false},
    {"1.4e-45", 0x1p-149f, false},
    {"7.1e-46", 0x1p-149f, false},
    {"7e-46", 0.0f, true},
    {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
     0.0f, true},  // the tie with zero, to even
    {"1.00000005960464477539062500001", 0x1.000002p0f, false},
    {"1.000000059604644775390625", 1.0f, false},
};

std::uint64_t g_state = 0x9e3779b97f4a7c15u;
std::uint64_t Next() {  // splitmix64: the same numbers on every machine
    std::uint64_t z = (g_state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

}  // namespace

int main() {
    for (const Case& c : kDoubles) {
        char* end = nullptr;
        errno = 0;
        double got = std::strtod(c.text, &end);
        bool range = errno == ERANGE;
        int consumed = static_cast<int>(end - c.text);
        int want = c.consumed == kAll ? static_cast<int>(std::strlen(c.text)) : c.consumed;
        bool value = std::isnan(c.value) ? std::isnan(got) : SameBits(got, c.value);
        char shown[64];
        std::snprintf(shown, sizeof shown, "%a", got);
        Expect(value, std::string("strtod(\"") + c.text + "\") gave " + shown);
        Expect(consumed == want, std::string("strtod(\"") + c.text + "\") read " + std::to_string(consumed) +
                                     " characters, not " + std::to_string(want));
        if (c.range) Expect(range, std::string("strtod(\"") + c.text + "\") sets ERANGE");
        // (Whether a subnormal result sets it is the library's choice.)
        else if (std::fabs(got) >= std::numeric_limits<double>::min() && !std::isinf(got))
            Expect(!range, std::string("strtod(\"") + c.text + "\") leaves errno");
    }
    for (const FloatCase& c : kFloats) {
        char* end = nullptr;
        errno = 0;
        float got = std::strtof(c.text, &end);
        char shown[64];
        std::snprintf(shown, sizeof shown, "%a", static_cast<double>(got));
        Expect(SameBits(got, c.value), std::string("strtof(\"") + c.text + "\") gave " + shown);
        Expect(*end == '\0', std::string("strtof(\"") + c.text + "\") reads it all");
        if (c.range) Expect(errno == ERANGE, std::string("strtof(\"") + c.text + "\") sets ERANGE");
    }

    // More digits than the reader keeps: the point is placed by all of them
    // (tests/web/strtod_host_test.cpp compares many more with the host's).
    {
        const std::string one = "1" + std::string(1000, '0') + "e-1000";
        const std::string past = "1" + std::string(900, '0') + "e-550";
        errno = 0;
        Expect(std::strtod(one.c_str(), nullptr) == 1.0 && std::strtof(one.c_str(), nullptr) == 1.0f && errno == 0,
               "1 and 1000 zeros e-1000 reads as 1");
        Expect(std::isinf(std::strtod(past.c_str(), nullptr)) && errno == ERANGE, "1 and 900 zeros e-550 overflows");
    }

    // Every finite double and float comes back from its own shortest-enough
    // decimal and from its hexadecimal form; fewer digits give the nearest.
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        std::uint64_t bits = Next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        char text[64];
        const char* formats[] = {"%.17g", "%a"};
        for (const char* format : formats) {
            std::snprintf(text, sizeof text, format, d);
            double back = std::strtod(text, nullptr);
            if (!SameBits(back, d)) {
                ++mismatches;
                Expect(false, std::string(text) + " read back as another double");
            }
        }
        std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 32);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (!std::isfinite(f)) continue;
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
        if (!SameBits(std::strtof(text, nullptr), f)) {
            ++mismatches;
            Expect(false, std::string(text) + " read back as another float");
        }
        // A few digits: the nearest double to the short decimal is also the
        // nearest to it of the double read from more digits of it.
        std::snprintf(text, sizeof text, "%.6e", d);
        double shortRead = std::strtod(text, nullptr);
        char longer[64];
        std::snprintf(longer, sizeof longer, "%.17g", shortRead);
        if (!SameBits(std::strtod(longer, nullptr), shortRead)) {
            ++mismatches;
            Expect(false, std::string(text) + " read inconsistently");
        }
    }

    return WebCheck::Finish("strtod_test");
}
