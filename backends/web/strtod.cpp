// strtod and strtof for the browser build, in place of the C library's.
// emscripten's (musl's) reads every number through long double, which is a
// 128-bit float done in software on WebAssembly: that arithmetic and the
// scanner came to some 15 KB of the page's code (7 KB gzipped), for the few
// numbers of the content files. These are as exact (correctly rounded, ties
// to even) with 64-bit integers only: a number goes through a decimal digit
// buffer shifted by powers of two until its binary exponent and its
// mantissa bits can be read off it. Reading is a loading-time cost, never a
// per-frame one.
//
// What they take is what the C library's take: leading white space, a sign,
// decimal digits with an optional point and exponent, hexadecimal after
// "0x" with an optional binary exponent, "inf", "infinity" and "nan" (with
// an optional "(...)") in any case. ERANGE when the result overflows to an
// infinity or a non-zero number comes out as zero.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale.h>

namespace {

struct FloatInfo {
    int mantbits;
    int expbits;
    int bias;
};
constexpr FloatInfo kDouble{52, 11, -1023};
constexpr FloatInfo kFloat{23, 8, -127};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The exponent after its letter ("e" or "p") at q: its value, held to
// +-100000 (far past any double's range, so that it cannot overflow), and
// stop moved past it; 0 with stop left alone when no digit follows (then
// the letter is not part of the number).
int ReadExponent(const char* q, const char*& stop) {
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!IsDigit(*q)) return 0;
    int e = 0;
    for (; IsDigit(*q); ++q)
        if (e < 100000) e = e * 10 + (*q - '0');
    stop = q;
    return negative ? -e : e;
}
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
bool StartsWith(const char* s, const char* word) {
    for (; *word; ++s, ++word)
        if (Lower(*s) != *word) return false;
    return true;
}

// A decimal number 0.d[0]d[1]...d[nd-1] x 10^dp, digits as values 0 to 9.
// More than kDigits digits never matter to the rounding of a double except
// as "something non-zero follows", which trunc keeps.
struct Decimal {
    static constexpr int kDigits = 800;
    static constexpr int kMaxShift = 60;  // n << k with n < 16 stays in 64 bits
    unsigned char d[kDigits];
    int nd = 0;
    int dp = 0;
    bool trunc = false;

    void Trim() {
        while (nd > 0 && d[nd - 1] == 0) --nd;
        if (nd == 0) dp = 0;
    }

    void RightShift(unsigned k) {
        int r = 0, w = 0;
        std::uint64_t n = 0;
        for (; (n >> k) == 0; ++r) {
            if (r >= nd) {
                if (n == 0) {
                    nd = 0;
                    return;
                }
                while ((n >> k) == 0) {
                    n *= 10;
                    ++r;
                }
                break;
            }
            n = n * 10 + d[r];
        }
        dp -= r - 1;
        const std::uint64_t mask = (std::uint64_t{1} << k) - 1;
        for (; r < nd; ++r) {
            std::uint64_t digit = n >> k;
            n &= mask;
            d[w++] = static_cast<unsigned char>(digit);
            n = n * 10 + d[r];
        }
        while (n > 0) {
            std::uint64_t digit = n >> k;
            n &= mask;
            if (w < kDigits)
                d[w++] = static_cast<unsigned char>(digit);
            else if (digit > 0)
                trunc = true;
            n *= 10;
        }
        nd = w;
        Trim();
    }

    void LeftShift(unsigned k) {
        // The digits come out from the lowest up: written from the end of a
        // buffer one shift's worth of digits longer, then moved down.
        unsigned char out[kDigits + 20];
        int w = kDigits + 20;
        std::uint64_t n = 0;
        for (int r = nd - 1; r >= 0; --r) {
            n += std::uint64_t{d[r]} << k;
            std::uint64_t quo = n / 10;
            out[--w] = static_cast<unsigned char>(n - 10 * quo);
            n = quo;
        }
        while (n > 0) {
            std::uint64_t quo = n / 10;
            out[--w] = static_cast<unsigned char>(n - 10 * quo);
            n = quo;
        }
        int produced = kDigits + 20 - w;
        int delta = produced - nd;
        int kept = produced < kDigits ? produced : kDigits;
        for (int i = kept; i < produced; ++i)
            if (out[w + i] != 0) trunc = true;
        std::memcpy(d, out + w, static_cast<std::size_t>(kept));
        nd = kept;
        dp += delta;
        Trim();
    }

    void Shift(int k) {
        if (nd == 0) return;
        if (k > 0) {
            for (; k > kMaxShift; k -= kMaxShift) LeftShift(kMaxShift);
            LeftShift(static_cast<unsigned>(k));
        } else if (k < 0) {
            for (; k < -kMaxShift; k += kMaxShift) RightShift(kMaxShift);
            RightShift(static_cast<unsigned>(-k));
        }
    }

    // Whether the integer part rounds up at digit i (ties to even).
    bool RoundsUp(int i) const {
        if (i < 0 || i >= nd) return false;
        if (d[i] == 5 && i + 1 == nd) {
            if (trunc) return true;
            return i > 0 && d[i - 1] % 2 == 1;
        }
        return d[i] >= 5;
    }

    std::uint64_t RoundedInteger() const {
        if (dp > 20) return ~std::uint64_t{0};
        std::uint64_t n = 0;
        int i = 0;
        for (; i < dp && i < nd; ++i) n = n * 10 + d[i];
        for (; i < dp; ++i) n *= 10;
        if (RoundsUp(dp)) ++n;
        return n;
    }

    // The bits of the nearest float of the given format (no sign).
    std::uint64_t Bits(const FloatInfo& f, bool& overflow) {
        static constexpr int kPowers[] = {1, 3, 6, 9, 13, 16, 19, 23, 26};
        constexpr int kPowerCount = sizeof kPowers / sizeof kPowers[0];
        overflow = false;
        int exp = 0;
        std::uint64_t mant = 0;
        if (nd == 0 || dp < -330) return 0;
        if (dp > 310) {
            overflow = true;
            return std::uint64_t((1 << f.expbits) - 1) << f.mantbits;
        }
        // Scaled by powers of two into [0.5, 1).
        while (dp > 0) {
            int n = dp >= kPowerCount ? 27 : kPowers[dp];
            Shift(-n);
            exp += n;
        }
        while (dp < 0 || (dp == 0 && d[0] < 5)) {
            int n = -dp >= kPowerCount ? 27 : kPowers[-dp];
            Shift(n);
            exp -= n;
        }
        --exp;                   // [0.5, 1) as the format's [1, 2)
        if (exp < f.bias + 1) {  // a subnormal
            int n = f.bias + 1 - exp;
            Shift(-n);
            exp += n;
        }
        if (exp - f.bias >= (1 << f.expbits) - 1) {
            overflow = true;
            return std::uint64_t((1 << f.expbits) - 1) << f.mantbits;
        }
        Shift(1 + f.mantbits);
        mant = RoundedInteger();
        if (mant == std::uint64_t{2} << f.mantbits) {  // rounding carried into a new bit
            mant >>= 1;
            ++exp;
            if (exp - f.bias >= (1 << f.expbits) - 1) {
                overflow = true;
                return std::uint64_t((1 << f.expbits) - 1) << f.mantbits;
            }
        }
        if ((mant & (std::uint64_t{1} << f.mantbits)) == 0) exp = f.bias;
        return (mant & ((std::uint64_t{1} << f.mantbits) - 1)) |
               (std::uint64_t((exp - f.bias) & ((1 << f.expbits) - 1)) << f.mantbits);
    }
};

// m x 2^e2, with sticky standing for non-zero bits below m, as the bits of
// the nearest float of the format (no sign).
std::uint64_t BinaryBits(std::uint64_t m, int e2, bool sticky, const FloatInfo& f, bool& overflow) {
    overflow = false;
    if (m == 0) return 0;
    while (!(m >> 63)) {  // normalised: the value is 1.xxx x 2^(e2 + 63)
        m <<= 1;
        --e2;
    }
    int exp = e2 + 63;  // unbiased exponent of the leading bit
    const int minExp = f.bias + 1;
    // Bits to drop below the mantissa: 63 - mantbits, more for a subnormal.
    int drop = 63 - f.mantbits;
    if (exp < minExp) drop += minExp - exp;
    std::uint64_t kept;
    bool half, below;
    if (drop >= 64) {
        kept = 0;
        half = drop == 64 && (m >> 63);
        below = sticky || (drop == 64 ? (m << 1) != 0 : m != 0);
    } else {
        kept = m >> drop;
        half = (m >> (drop - 1)) & 1;
        below = sticky || (m & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
    }
    if (half && (below || (kept & 1))) ++kept;
    if (exp < minExp) exp = minExp;
    if (kept >> (f.mantbits + 1)) {  // carried into a new bit
        kept >>= 1;
        ++exp;
    }
    if (exp - f.bias >= (1 << f.expbits) - 1) {
        overflow = true;
        return std::uint64_t((1 << f.expbits) - 1) << f.mantbits;
    }
    if (!(kept >> f.mantbits)) return kept;  // subnormal (or zero): exponent field 0
    return (kept & ((std::uint64_t{1} << f.mantbits) - 1)) | (std::uint64_t(exp - f.bias) << f.mantbits);
}

// Reads a number at s in format f; *end past what was read (s itself when
// nothing was). The result's bits, sign included.
std::uint64_t Scan(const char* s, char** end, const FloatInfo& f) {
    const char* p = s;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const std::uint64_t signBit = std::uint64_t{1} << (f.mantbits + f.expbits);
    const std::uint64_t infBits = std::uint64_t((1 << f.expbits) - 1) << f.mantbits;
    std::uint64_t bits = 0;
    bool overflow = false, nonzero = false;
    const char* stop = s;

    if (StartsWith(p, "inf")) {
        p += StartsWith(p, "infinity") ? 8 : 3;
        bits = infBits;
        stop = p;
    } else if (StartsWith(p, "nan")) {
        p += 3;
        if (*p == '(') {
            const char* q = p + 1;
            while (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_') ++q;
            if (*q == ')') p = q + 1;
        }
        bits = infBits | (std::uint64_t{1} << (f.mantbits - 1));
        stop = p;
    } else if (*p == '0' && Lower(p[1]) == 'x' && (HexValue(p[2]) >= 0 || (p[2] == '.' && HexValue(p[3]) >= 0))) {
        p += 2;
        std::uint64_t m = 0;
        int e2 = 0;
        bool sticky = false, dot = false;
        for (;; ++p) {
            if (*p == '.' && !dot) {
                dot = true;
                continue;
            }
            int v = HexValue(*p);
            if (v < 0) break;
            if (v) nonzero = true;
            if (m >> 60) {  // no room: the digit only counts as sticky (and scale)
                sticky = sticky || v != 0;
                if (!dot) e2 += 4;
            } else {
                m = m * 16 + static_cast<unsigned>(v);
                if (dot) e2 -= 4;
            }
        }
        stop = p;
        if (Lower(*p) == 'p') e2 += ReadExponent(p + 1, stop);
        bits = BinaryBits(m, e2, sticky, f, overflow);
    } else {
        Decimal dec;
        bool dot = false, digits = false;
        // Digits from the first non-zero one on, kept or not: the point is
        // placed by them, not by the kDigits kept. Held below a bound far
        // past any double's range, so that a long text cannot overflow it.
        constexpr int kMostCounted = 100000000;
        int significant = 0;
        for (;; ++p) {
            if (*p == '.' && !dot) {
                dot = true;
                dec.dp = significant;
                continue;
            }
            if (!IsDigit(*p)) break;
            digits = true;
            if (*p == '0' && dec.nd == 0) {  // leading zeros only move the point
                if (dec.dp > -kMostCounted) --dec.dp;
                continue;
            }
            nonzero = true;
            if (significant < kMostCounted) ++significant;
            if (dec.nd < Decimal::kDigits)
                dec.d[dec.nd++] = static_cast<unsigned char>(*p - '0');
            else if (*p != '0')
                dec.trunc = true;
        }
        if (digits) {
            if (!dot) dec.dp = significant;
            stop = p;
            if (Lower(*p) == 'e') dec.dp += ReadExponent(p + 1, stop);
            if (dec.nd == 0) dec.dp = 0;
            bits = dec.Bits(f, overflow);
        }
    }
    if (end) *end = const_cast<char*>(stop);
    if (stop == s) return 0;
    if (overflow || (nonzero && (bits & ~signBit) == 0)) errno = ERANGE;
    return negative ? bits | signBit : bits;
}

double ReadDouble(const char* s, char** end) {
    std::uint64_t bits = Scan(s, end, kDouble);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float ReadFloat(const char* s, char** end) {
    std::uint32_t bits = static_cast<std::uint32_t>(Scan(s, end, kFloat));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

#ifdef TP_STRTOD_BESIDE_THE_HOSTS
// Under names of their own, for the test that reads long numbers with these
// and with the host's C library and compares.
extern "C" {
double tp_strtod(const char* s, char** end) { return ReadDouble(s, end); }
float tp_strtof(const char* s, char** end) { return ReadFloat(s, end); }
}
#else
extern "C" {
double strtod(const char* s, char** end) { return ReadDouble(s, end); }
float strtof(const char* s, char** end) { return ReadFloat(s, end); }
// long double is read to a double's precision: nothing in the game reads one.
long double strtold(const char* s, char** end) { return ReadDouble(s, end); }
double strtod_l(const char* s, char** end, locale_t) { return ReadDouble(s, end); }
float strtof_l(const char* s, char** end, locale_t) { return ReadFloat(s, end); }
long double strtold_l(const char* s, char** end, locale_t) { return ReadDouble(s, end); }
}
#endif
