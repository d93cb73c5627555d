#pragma once
// A local date and time as a tick count: 100-nanosecond intervals since 0001-01-01 00:00:00.
#include <cstdint>
#include <limits>

namespace Template::Scripts::Time {

struct DateTime {
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerHour = 3600 * TicksPerSecond;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;
    // 9999-12-31 23:59:59.9999999, the last representable moment.
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
    // 1970-01-01 00:00:00.
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    std::int64_t Ticks = 0;

    static constexpr bool IsValidTicks(std::int64_t ticks) { return ticks >= 0 && ticks <= MaxTicks; }

    friend constexpr bool operator==(DateTime, DateTime) = default;
    friend constexpr DateTime operator+(DateTime t, std::int64_t ticks) { return {t.Ticks + ticks}; }
};

// later - earlier in ticks, limited to the int64 range instead of overflowing.
constexpr std::int64_t TicksBetween(DateTime earlier, DateTime later) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    if (earlier.Ticks < 0 && later.Ticks > max + earlier.Ticks) return max;
    if (earlier.Ticks > 0 && later.Ticks < min + earlier.Ticks) return min;
    return later.Ticks - earlier.Ticks;
}

}  // namespace Template::Scripts::Time
