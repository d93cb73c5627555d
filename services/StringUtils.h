#pragma once
// Money amounts as short texts with a dollar sign and a magnitude letter
// ($999, $12,3K, $1.5B, $0.2T) and durations in seconds as clock-like or
// worded texts (01:02:05, 1.5 minutes).
//
// Each formatter comes in two forms: one returns a new string, the other
// writes into a caller's buffer and returns a view of it, allocating nothing,
// for texts refreshed every frame. A buffer of BufferSize chars holds every
// text; a shorter one that cannot hold the text gets an empty view.
//
// Money texts always use American English (the culture is fixed and shared by
// the whole process); the time texts use the current culture, which the
// platform may set to the device's.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "services/NumberCulture.h"

namespace Template::Scripts::Utils {

class StringUtils {
public:
    static constexpr std::size_t BufferSize = 64;

    // Magnitude letters K (thousands, truncated to one digit of the next
    // group: $12,3K), M, and B and above (rounded to one decimal: $2.1B).
    // Negative amounts put the minus sign before the dollar sign, except in
    // the plain form under a thousand ($-5). Non-finite floats give $NaN,
    // $Infinity and -$Infinity.
    static std::string ToKMB(int num);
    static std::string ToKMB(float num);
    static std::string_view ToKMB(int num, std::span<char> out);
    static std::string_view ToKMB(float num, std::span<char> out);

    // Durations are rounded to whole milliseconds; whole days are not shown
    // by the clock forms. A duration that is not a number, or too long for a
    // millisecond count, is logged as an error and gives an empty text.
    static std::string ToDateFromSecondsOneLine(float num);             // 01:02
    static std::string ToDateHourMinutes_Format1(float num);            // 01H:02m
    static std::string ToDateFromSecondsOneLineWithSeconds(float num);  // 01:02:05
    static std::string ToDateFromSecondsTwoLines(float num);            // "01 Hours \n 02 Minutes"
    static std::string ToDateMinutes_Format1(float num);                // 1 minute, 1.5 minutes
    static std::string_view ToDateFromSecondsOneLine(float num, std::span<char> out);
    static std::string_view ToDateHourMinutes_Format1(float num, std::span<char> out);
    static std::string_view ToDateFromSecondsOneLineWithSeconds(float num, std::span<char> out);
    static std::string_view ToDateFromSecondsTwoLines(float num, std::span<char> out);
    static std::string_view ToDateMinutes_Format1(float num, std::span<char> out);

    // The culture of the time texts: en-US until set.
    static const NumberCulture& CurrentCulture();
    static void SetCurrentCulture(NumberCulture culture);

private:
    static const NumberCulture& Culture();
};

}  // namespace Template::Scripts::Utils
