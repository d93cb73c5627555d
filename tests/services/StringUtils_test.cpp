// Money texts with magnitude letters and duration texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/log.h"
#include "services/StringUtils.h"

namespace {

using Template::Scripts::Utils::NumberCulture;
using Template::Scripts::Utils::StringUtils;

// Amounts below a billion take their digit from the grouped text and cut the rest: 12,345 gives
// 12,3K. From a billion on the amount is divided and rounded, with a point instead of a comma:
// 1.95 gives 2.0B. A minus sign follows the dollar sign below a thousand and precedes it from
// there on.
TEST(StringUtils, MoneyTexts) {
    struct IntCase {
        int value;
        const char* text;
    };
    const IntCase ints[] = {
        {0, "$0"},
        {999, "$999"},
        {-5, "$-5"},
        {1000, "$1,0K"},
        {1999, "$1,9K"},  // truncated, not rounded
        {12345, "$12,3K"},
        {999999, "$999,9K"},
        {1000000, "$1,0M"},
        {1234567, "$1,2M"},  // from the whole text $1,234,567
        {123456789, "$123,4M"},
        {999999999, "$999,9M"},
        {1000000000, "$1.0B"},
        {1500000000, "$1.5B"},
        {1949999999, "$1.9B"},
        {1950000000, "$2.0B"},  // half away from zero
        {std::numeric_limits<int>::max(), "$2.1B"},
        {-1000, "-$1,0K"},
        {-1500000000, "-$1.5B"},
        {std::numeric_limits<int>::min(), "-$2.1B"},
    };
    // The smallest int is among the cases because its magnitude, 2147483648, does not fit an int,
    // so simply negating it would overflow.
    for (const IntCase& c : ints) EXPECT_EQ(StringUtils::ToKMB(c.value), c.text) << c.value;

    struct FloatCase {
        float value;
        const char* text;
    };
    // The unit is chosen after rounding near a boundary: 999.5 already reads as a thousand and
    // 999999.5 as a million, while 999.4 stays whole. The billions reach up to 10^11 inclusive, so
    // 1e11 gives 100.0B but 2e11 gives 0.2T. The largest float, about 3.403e38, divided by 10^36
    // gives 340.3W.
    const FloatCase floats[] = {
        {0.0f, "$0"},
        {12.7f, "$12"},
        {-12.7f, "$-13"},  // the floor
        {999.4f, "$999"},
        {999.5f, "$1,0K"},
        {1999.0f, "$1,9K"},
        {12345.0f, "$12,3K"},
        {999999.5f, "$1,0M"},  // 10^6 - 0.5
        {123456789.0f, "$123,4M"},
        {1e9f, "$1.0B"},
        {1.5e9f, "$1.5B"},
        {1e11f, "$100.0B"},
        {2e11f, "$0.2T"},
        {1e14f, "$100.0T"},
        {2e12f, "$2.0T"},
        {2e15f, "$2.0Q"},
        {2e18f, "$2.0P"},
        {2e21f, "$2.0A"},
        {2e24f, "$2.0L"},
        {2e27f, "$2.0Z"},
        {2e30f, "$2.0Y"},
        {2e33f, "$2.0E"},
        {2e36f, "$2.0W"},
        {std::numeric_limits<float>::max(), "$340.3W"},
        {-1.5e9f, "-$1.5B"},
        {-999.7f, "-$1,0K"},
        {std::numeric_limits<float>::quiet_NaN(), "$NaN"},
        {std::numeric_limits<float>::infinity(), "$Infinity"},
        {-std::numeric_limits<float>::infinity(), "-$Infinity"},
    };
    for (const FloatCase& c : floats) EXPECT_EQ(StringUtils::ToKMB(c.value), c.text) << c.value;
}

// Both overloads must agree wherever the float equals the integer. 999999936 is the last float
// before 10^9, as floats there lie 64 apart.
TEST(StringUtils, WholeFloatsBelowABillionReadAsTheirIntegers) {
    // Whole values a float holds exactly (999999999 is not one: it is 10^9 as a float).
    for (int v : {0, 999, -5, 1000, 12345, 999999, 1000000, 1234567, 999999936, -1000, -999999936})
        EXPECT_EQ(StringUtils::ToKMB(static_cast<float>(v)), StringUtils::ToKMB(v)) << v;
}

TEST(StringUtils, BufferFormsWriteTheSameTextOrNothing) {
    // Every call writes over the same buffer, so each text is compared before the next call.
    char buffer[StringUtils::BufferSize];
    EXPECT_EQ(StringUtils::ToKMB(1234567, buffer), "$1,2M");
    EXPECT_EQ(StringUtils::ToKMB(2e36f, buffer), "$2.0W");
    EXPECT_EQ(StringUtils::ToDateFromSecondsOneLineWithSeconds(3725.0f, buffer), "01:02:05");
    // The text $1,0K has five characters, so it fits the first array exactly with no room for a
    // terminator, and misses the second by one.
    char five[5], four[4];
    EXPECT_EQ(StringUtils::ToKMB(1000, five), "$1,0K");
    EXPECT_EQ(StringUtils::ToKMB(1000, four), "") << "a text that does not fit is not cut short";
    EXPECT_EQ(StringUtils::ToDateMinutes_Format1(90.0f, four), "");
}

TEST(StringUtils, ClockTexts) {
    struct Case {
        float seconds;
        const char* oneLine;
        const char* hourMinutes;
        const char* withSeconds;
        const char* twoLines;
    };
    // The seconds are first rounded to whole milliseconds and then cut into fields. 59.9996
    // becomes 60.000 and carries into the minutes, while 59.9994 becomes 59.999 and still shows
    // 59. For 3725 the fields are 1 h, 2 min and 5 s.
    const Case cases[] = {
        {3725.0f, "01:02", "01H:02m", "01:02:05", "01 Hours \n 02 Minutes"},
        {0.0f, "00:00", "00H:00m", "00:00:00", "00 Hours \n 00 Minutes"},
        {90000.0f, "01:00", "01H:00m", "01:00:00", "01 Hours \n 00 Minutes"},  // 25 h: days are dropped
        {59.9996f, "00:01", "00H:01m", "00:01:00", "00 Hours \n 01 Minutes"},  // rounds up to 60 s
        {59.9994f, "00:00", "00H:00m", "00:00:59", "00 Hours \n 00 Minutes"},
        {86399.0f, "23:59", "23H:59m", "23:59:59", "23 Hours \n 59 Minutes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::ToDateFromSecondsOneLine(c.seconds), c.oneLine) << c.seconds;
        EXPECT_EQ(StringUtils::ToDateHourMinutes_Format1(c.seconds), c.hourMinutes) << c.seconds;
        EXPECT_EQ(StringUtils::ToDateFromSecondsOneLineWithSeconds(c.seconds), c.withSeconds) << c.seconds;
        EXPECT_EQ(StringUtils::ToDateFromSecondsTwoLines(c.seconds), c.twoLines) << c.seconds;
    }
}

TEST(StringUtils, MinuteTexts) {
    struct Case {
        float seconds;
        const char* text;
    };
    // The value is the total in minutes, 7200 / 60 = 120, not the minute field of a clock. A
    // positive duration under one minute reads as 1 minute, in the singular; exactly 60 seconds
    // reads as 1 with the plural word. Rounding to milliseconds comes first, so 0.0004 counts as
    // zero and 0.0005 as one millisecond.
    const Case cases[] = {
        {30.0f, "1 minute"},    {0.0f, "0 minutes"},      {60.0f, "1 minutes"},
        {90.0f, "1.5 minutes"}, {7200.0f, "120 minutes"}, {0.0004f, "0 minutes"},      // under half a millisecond
        {0.0005f, "1 minute"},  {-90.0f, "-1.5 minutes"}, {86400.0f, "1440 minutes"},  // days count here
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtils::ToDateMinutes_Format1(c.seconds), c.text) << c.seconds;
}

TEST(StringUtils, TimeTextsFollowTheCurrentCultureAndMoneyStaysAmerican) {
    NumberCulture german{"de-DE", "\xe2\x82\xac", ".", ",", "-"};
    // The current culture is shared by the whole process, so it affects each later formatter call
    // until it is set again.
    StringUtils::SetCurrentCulture(german);
    EXPECT_EQ(StringUtils::ToDateMinutes_Format1(90.0f), "1,5 minutes");
    // Money keeps its point for billions and its comma below them, whatever culture is current.
    EXPECT_EQ(StringUtils::ToKMB(1500000000), "$1.5B");
    EXPECT_EQ(StringUtils::ToKMB(12345.0f), "$12,3K");
    // Later tests expect English texts, so the culture is put back. The checks above are EXPECT,
    // which carries on after a failure, so this line is still reached.
    StringUtils::SetCurrentCulture(NumberCulture::EnUs());
    EXPECT_EQ(StringUtils::ToDateMinutes_Format1(90.0f), "1.5 minutes");
}

TEST(StringUtils, DurationsThatAreNotNumbersOrTooLongAreErrors) {
    struct Case {
        float seconds;
        const char* why;
    };
    // The limit is that of a signed 64-bit count of milliseconds, about 9.22 * 10^18. 1e16 seconds
    // would need 10^19, and the same holds on the negative side.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "not a number"},
        {std::numeric_limits<float>::infinity(), "too long"},
        {-std::numeric_limits<float>::infinity(), "too long"},
        {1e16f, "too long"},  // 10^19 ms
        {-1e16f, "too long"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the count at one error from each of the five
        // formatters called below.
        Engine::LogCapture log;
        EXPECT_EQ(StringUtils::ToDateFromSecondsOneLine(c.seconds), "");
        EXPECT_EQ(StringUtils::ToDateHourMinutes_Format1(c.seconds), "");
        EXPECT_EQ(StringUtils::ToDateFromSecondsOneLineWithSeconds(c.seconds), "");
        EXPECT_EQ(StringUtils::ToDateFromSecondsTwoLines(c.seconds), "");
        EXPECT_EQ(StringUtils::ToDateMinutes_Format1(c.seconds), "");
        EXPECT_EQ(log.Count(Platform::LogLevel::Error), 5) << c.seconds;
        EXPECT_TRUE(log.Contains(c.why)) << c.seconds;
        EXPECT_TRUE(log.Contains("ToDateMinutes_Format1")) << "the error names the formatter";
    }
    Engine::LogCapture log;
    // 9e15 seconds make 9 * 10^18 ms, which still fits. The time of day comes from the nearest
    // float, which lies 184188928 below 9e15; the exact number would read 16:00:00.
    EXPECT_EQ(StringUtils::ToDateFromSecondsOneLineWithSeconds(9e15f), "20:24:32") << "just within the limit";
    EXPECT_EQ(log.Lines().size(), 0u);
}

}  // namespace
