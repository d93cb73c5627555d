/*
 * Writes money amounts and durations as short texts into a caller's char buffer. Text is built
 * through an Out over that buffer, whose View comes back empty rather than cut off when something
 * did not fit. Money first picks a magnitude tier, then either cuts characters off the grouped
 * whole number or scales decimal digits to tenths in integer arithmetic. Durations first become
 * whole milliseconds, from which the clock parts are taken. The overloads returning a string run
 * the buffer form on a local array and copy the result. Time texts read one mutable process-wide
 * culture, money texts a constant one.
 */
#include "services/StringUtils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/log.h"

namespace Template::Scripts::Utils {
namespace {

// Appends into a fixed buffer; remembers when the text did not fit.
class Out {
public:
    // Holds only a span, so the buffer must outlive both this object and the views taken from it.
    explicit Out(std::span<char> buffer) : _buffer(buffer) {}

    // The overflow flag is never cleared, so one refused character makes the final View empty. No
    // terminating zero is written; the length alone marks the end.
    void Put(char c) {
        if (_length < _buffer.size())
            _buffer[_length++] = c;
        else
            _overflow = true;
    }
    void Put(std::string_view text) {
        for (char c : text) Put(c);
    }
    void PutDigits(std::uint64_t value) {
        // Twenty characters hold the largest 64-bit value, 18446744073709551615, so the conversion
        // cannot run out of room.
        char digits[20];
        Put(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + 20, value).ptr - digits)));
    }
    std::string_view View() const { return _overflow ? std::string_view() : std::string_view(_buffer.data(), _length); }

private:
    std::span<char> _buffer;
    std::size_t _length = 0;
    bool _overflow = false;
};

// Makes an owning copy, which the string overloads need because their view points into a local
// array that ends with the call.
std::string ToString(std::string_view view) { return std::string(view); }

// ------------------------------------------------------------------- money

// "$1,234,567": the magnitude already rounded to a whole number.
void PutWholeCurrency(Out& out, const NumberCulture& culture, bool negative, std::uint64_t whole) {
    if (negative && whole != 0) out.Put(culture.negativeSign);
    out.Put(culture.currencySymbol);
    char digits[20];
    auto n = static_cast<std::size_t>(std::to_chars(digits, digits + 20, whole).ptr - digits);
    for (std::size_t i = 0; i < n; ++i) {
        // n - i digits are still to come, so a separator goes in wherever that count is a multiple
        // of three: 1234567 gets one before i = 1 and i = 4. The i > 0 test keeps one from leading
        // a number such as 123456.
        if (i > 0 && (n - i) % 3 == 0) out.Put(culture.groupSeparator);
        out.Put(digits[i]);
    }
}

// The whole currency text with its last `cut` characters dropped and the
// letter appended: $12,345 becomes $12,3K. Digits are dropped, not rounded.
void PutTruncated(Out& out, const NumberCulture& culture, bool negative, std::uint64_t whole, std::size_t cut,
                  char letter) {
    // The full text goes to a scratch buffer first because an Out cannot take characters back.
    char buffer[48];
    Out wholeText(buffer);
    PutWholeCurrency(wholeText, culture, negative, whole);
    std::string_view text = wholeText.View();
    // The cut counts characters, separators included, so it relies on one-character separators.
    // With a cut of 6, $1,234,567 loses "34,567" and becomes $1,2M. The size test keeps the
    // unsigned subtraction from wrapping.
    out.Put(text.substr(0, text.size() > cut ? text.size() - cut : 0));
    out.Put(letter);
}

std::uint64_t Pow10(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// digits x 10^shift, rounded half away from zero to a whole number.
std::uint64_t ScaleRounded(std::uint64_t digits, int shift) {
    if (shift >= 0) {
        // Stops before a multiplication could wrap around 64 bits.
        for (int i = 0; i < shift && digits <= std::numeric_limits<std::uint64_t>::max() / 10; ++i) digits *= 10;
        return digits;
    }
    // Digits stay below about 1.8 x 10^19, which is under half of 10^20. Returning here also keeps
    // Pow10 within range, as 10^19 is the largest power of ten that fits.
    if (-shift > 19) return 0;  // less than half of one
    std::uint64_t p = Pow10(-shift);
    std::uint64_t q = digits / p, r = digits % p;
    // Same test as 2 * r >= p, written so that doubling r cannot overflow; r is below p, so p - r
    // stays positive.
    return r >= p - r ? q + 1 : q;
}

// "$1.5B": a magnitude of digits x 10^exponent divided by 1000^groups,
// rounded half away from zero to one decimal.
void PutScaled(Out& out, const NumberCulture& culture, bool negative, std::uint64_t digits, int exponent, int groups,
               char letter) {
    // The extra + 1 asks for tenths of the unit, so one integer carries both the whole part and
    // the decimal. For 2147483647 with three groups the shift is -8, giving 21 tenths and $2.1B;
    // for 15 x 10^8 the shift is 0, giving 15 tenths and $1.5B.
    std::uint64_t tenths = ScaleRounded(digits, exponent - 3 * groups + 1);
    if (negative) out.Put(culture.negativeSign);
    out.Put(culture.currencySymbol);
    out.PutDigits(tenths / 10);
    out.Put(culture.decimalSeparator);
    out.PutDigits(tenths % 10);
    out.Put(letter);
}

// A positive finite float as the digits of its shortest round-trip decimal
// form and the power of ten of the last digit: 1.5e9 is 15 x 10^8.
void Decompose(float magnitude, std::uint64_t& digits, int& exponent) {
    char text[32];
    // Working from the shortest decimal text keeps binary noise out of the rounding: the float
    // nearest 1e11 is really 99999997952, but yields digit 1 and exponent 11.
    char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    digits = 0;
    int count = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9') continue;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
    }
    int e = 0;
    // from_chars accepts a minus sign but not a plus, so the plus of "e+09" has to be skipped.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
    // The written exponent belongs to the first digit; moving it to the last takes off one for
    // each further digit. "1.5e+09" has two digits, so 9 becomes 8.
    exponent = e - (count - 1);
}

struct ScaledRow {
    float threshold;  // a tenth of the row's unit
    int groups;       // the unit is 1000^groups
    char letter;
};

// Must stay in descending order, because the first threshold exceeded wins. Starting at a tenth of
// the unit makes 2e11 read $0.2T rather than $200.0B.
constexpr ScaledRow kFloatRows[] = {
    {1e35f, 12, 'W'}, {1e32f, 11, 'E'}, {1e29f, 10, 'Y'}, {1e26f, 9, 'Z'}, {1e23f, 8, 'L'},
    {1e20f, 7, 'A'},  {1e17f, 6, 'P'},  {1e14f, 5, 'Q'},  {1e11f, 4, 'T'},
};

// ------------------------------------------------------------------- time

struct Duration {
    std::int64_t milliseconds;
    // The remainder by 24 drops whole days, so 25 hours give 1. Remainders keep the sign of the
    // count, so each nonzero part of a negative duration is negative.
    std::int64_t Hours() const { return milliseconds / 3'600'000 % 24; }
    std::int64_t Minutes() const { return milliseconds / 60'000 % 60; }
    std::int64_t Seconds() const { return milliseconds / 1000 % 60; }
    double TotalMinutes() const { return static_cast<double>(milliseconds) / 60'000.0; }
};

std::optional<Duration> ToDuration(float seconds, const char* operation) {
    if (std::isnan(seconds)) {
        Platform::Log::Error(std::string("StringUtils::") + operation + ": the duration is not a number");
        return std::nullopt;
    }
    // The cast below truncates toward zero, so adding half a millisecond away from zero first
    // turns it into rounding.
    double ms = static_cast<double>(seconds) * 1000.0 + (seconds >= 0 ? 0.5 : -0.5);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // Checked before the cast, which is undefined for values out of range. The bounds differ
    // because -2^63 fits a 64-bit integer and 2^63 does not. Infinities end up here too.
    if (!(ms < kLimit && ms >= -kLimit)) {
        char number[32];
        auto end = std::to_chars(number, number + sizeof number, seconds).ptr;
        Platform::Log::Error(std::string("StringUtils::") + operation + ": a duration of " + std::string(number, end) +
                             " s is too long for a millisecond count");
        return std::nullopt;
    }
    return Duration{static_cast<std::int64_t>(ms)};
}

// {0:00}: at least two digits.
void PutTwoDigits(Out& out, const NumberCulture& culture, std::int64_t value) {
    if (value < 0) out.Put(culture.negativeSign);
    auto magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
    if (magnitude < 10) out.Put('0');
    out.PutDigits(magnitude);
}

// The clock form of a duration: hours, minutes (and seconds), each followed
// by its separator when it has one.
template <std::size_t N>
std::string_view Clock(float num, std::span<char> buffer, const char* operation, const NumberCulture& culture,
                       const std::string_view (&separators)[N], bool withSeconds) {
    std::optional<Duration> d = ToDuration(num, operation);
    if (!d) return {};
    Out out(buffer);
    // 3725 seconds are 3725000 ms, which give 1, 2 (62 minutes less a full hour) and 5.
    std::int64_t values[] = {d->Hours(), d->Minutes(), d->Seconds()};
    std::size_t count = withSeconds ? 3 : 2;
    for (std::size_t i = 0; i < count; ++i) {
        PutTwoDigits(out, culture, values[i]);
        // With fewer separators than values the last value ends the text bare, as in 01:02; with
        // as many, it gets a suffix, as in 01H:02m.
        if (i < N) out.Put(separators[i]);
    }
    return out.View();
}

}  // namespace

const NumberCulture& StringUtils::Culture() {
    static const NumberCulture _culture = NumberCulture::EnUs();
    return _culture;
}

namespace {
// A function-local static is ready on first use, whatever the order in which other globals are
// initialised.
NumberCulture& MutableCurrentCulture() {
    static NumberCulture culture = NumberCulture::EnUs();
    return culture;
}
}  // namespace

const NumberCulture& StringUtils::CurrentCulture() { return MutableCurrentCulture(); }
// Assigns into the one shared object, so references already obtained from CurrentCulture see the
// new values. There is no locking here, so it must not run while another thread formats a time
// text.
void StringUtils::SetCurrentCulture(NumberCulture culture) { MutableCurrentCulture() = std::move(culture); }

std::string_view StringUtils::ToKMB(int num, std::span<char> buffer) {
    const NumberCulture& culture = Culture();
    Out out(buffer);
    // Widened before negating, because the lowest int has no positive counterpart in its own type.
    auto value = static_cast<std::int64_t>(num);
    bool negative = value < 0;
    auto magnitude = static_cast<std::uint64_t>(negative ? -value : value);
    if (num > 999999999 || num < -999999999) {
        PutScaled(out, culture, negative, magnitude, 0, 3, 'B');
    } else if (num > 999999 || num < -999999) {
        PutTruncated(out, culture, negative, magnitude, 6, 'M');
    } else if (num > 999 || num < -999) {
        PutTruncated(out, culture, negative, magnitude, 2, 'K');
    } else {
        out.Put(culture.currencySymbol);
        if (negative) out.Put(culture.negativeSign);
        out.PutDigits(magnitude);
    }
    return out.View();
}

std::string_view StringUtils::ToKMB(float num, std::span<char> buffer) {
    const NumberCulture& culture = Culture();
    Out out(buffer);
    // Tested ahead of the tiers because every ordered comparison with a NaN is false, which would
    // let it fall through to the integer casts at the end.
    if (std::isnan(num)) {
        out.Put(culture.currencySymbol);
        out.Put("NaN");
        return out.View();
    }
    bool negative = num < 0;
    if (std::isinf(num)) {
        if (negative) out.Put(culture.negativeSign);
        out.Put(culture.currencySymbol);
        out.Put("Infinity");
        return out.View();
    }
    float magnitude = std::fabs(num);
    std::uint64_t digits = 0;
    int exponent = 0;
    for (const ScaledRow& row : kFloatRows) {
        if (num > row.threshold || num < -row.threshold) {
            Decompose(magnitude, digits, exponent);
            PutScaled(out, culture, negative, digits, exponent, row.groups, row.letter);
            return out.View();
        }
    }
    // At most 1e11 from here on, so the whole number fits every integer type used.
    double whole = std::round(static_cast<double>(magnitude));
    // These tiers compare the rounded value, so 999.6 counts as 1000 and reads $1,0K.
    if (whole >= 1e9) {
        Decompose(magnitude, digits, exponent);
        PutScaled(out, culture, negative, digits, exponent, 3, 'B');
    } else if (whole >= 1e6) {
        PutTruncated(out, culture, negative, static_cast<std::uint64_t>(whole), 6, 'M');
    } else if (whole >= 1000) {
        PutTruncated(out, culture, negative, static_cast<std::uint64_t>(whole), 2, 'K');
    } else {
        // Rounds down rather than to nearest: 2.7 gives $2 and -2.5 gives $-3.
        auto floor = static_cast<std::int64_t>(std::floor(num));
        out.Put(culture.currencySymbol);
        if (floor < 0) out.Put(culture.negativeSign);
        out.PutDigits(static_cast<std::uint64_t>(floor < 0 ? -floor : floor));
    }
    return out.View();
}

std::string StringUtils::ToKMB(int num) {
    char buffer[BufferSize];
    return ToString(ToKMB(num, buffer));
}

std::string StringUtils::ToKMB(float num) {
    char buffer[BufferSize];
    return ToString(ToKMB(num, buffer));
}

std::string_view StringUtils::ToDateFromSecondsOneLine(float num, std::span<char> out) {
    static constexpr std::string_view separators[] = {":"};
    return Clock(num, out, "ToDateFromSecondsOneLine", CurrentCulture(), separators, false);
}

std::string_view StringUtils::ToDateHourMinutes_Format1(float num, std::span<char> out) {
    static constexpr std::string_view separators[] = {"H:", "m"};
    return Clock(num, out, "ToDateHourMinutes_Format1", CurrentCulture(), separators, false);
}

std::string_view StringUtils::ToDateFromSecondsOneLineWithSeconds(float num, std::span<char> out) {
    static constexpr std::string_view separators[] = {":", ":"};
    return Clock(num, out, "ToDateFromSecondsOneLineWithSeconds", CurrentCulture(), separators, true);
}

std::string_view StringUtils::ToDateFromSecondsTwoLines(float num, std::span<char> out) {
    static constexpr std::string_view separators[] = {" Hours \n ", " Minutes"};
    return Clock(num, out, "ToDateFromSecondsTwoLines", CurrentCulture(), separators, false);
}

std::string_view StringUtils::ToDateMinutes_Format1(float num, std::span<char> buffer) {
    std::optional<Duration> d = ToDuration(num, "ToDateMinutes_Format1");
    if (!d) return {};
    Out out(buffer);
    double minutes = d->TotalMinutes();
    // Anything from one millisecond up to just under a minute reads "1 minute". Zero and negative
    // durations take the numeric path, so -30 seconds read "-0.5 minutes".
    if (minutes > 0 && minutes < 1) {
        out.Put("1 minute");
        return out.View();
    }
    // The shortest text that reads back as the same number, never in
    // exponent form: 1.5, 120.
    const NumberCulture& culture = CurrentCulture();
    char number[48];
    char* end = std::to_chars(number, number + sizeof number, minutes, std::chars_format::fixed).ptr;
    for (const char* p = number; p < end; ++p) {
        // to_chars ignores cultures and writes "." and "-", so both are swapped for the current
        // culture's own texts here.
        if (*p == '.')
            out.Put(culture.decimalSeparator);
        else if (*p == '-')
            out.Put(culture.negativeSign);
        else
            out.Put(*p);
    }
    out.Put(" minutes");
    return out.View();
}

std::string StringUtils::ToDateFromSecondsOneLine(float num) {
    char buffer[BufferSize];
    return ToString(ToDateFromSecondsOneLine(num, buffer));
}

std::string StringUtils::ToDateHourMinutes_Format1(float num) {
    char buffer[BufferSize];
    return ToString(ToDateHourMinutes_Format1(num, buffer));
}

std::string StringUtils::ToDateFromSecondsOneLineWithSeconds(float num) {
    char buffer[BufferSize];
    return ToString(ToDateFromSecondsOneLineWithSeconds(num, buffer));
}

std::string StringUtils::ToDateFromSecondsTwoLines(float num) {
    char buffer[BufferSize];
    return ToString(ToDateFromSecondsTwoLines(num, buffer));
}

std::string StringUtils::ToDateMinutes_Format1(float num) {
    char buffer[BufferSize];
    return ToString(ToDateMinutes_Format1(num, buffer));
}

}  // namespace Template::Scripts::Utils
