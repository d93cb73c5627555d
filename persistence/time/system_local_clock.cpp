/*
 * Takes one reading of the system clock and adds the UTC offset in force at that instant, so the
 * ticks jump when daylight saving changes.
 */
#include "persistence/time/system_local_clock.h"

#include <chrono>
#include <ctime>

namespace Template::Scripts::Time {

DateTime SystemLocalClock::Now() const {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(sinceEpoch).count());
    std::tm local{};
    long offsetSeconds = 0;
    // Seconds east of UTC, 7200 at UTC+2; if the conversion fails, the result stays in UTC.
    if (localtime_r(&seconds, &local) != nullptr) offsetSeconds = local.tm_gmtoff;
    const auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, DateTime::TicksPerSecond>>>(sinceEpoch);
    return {DateTime::UnixEpochTicks + ticks.count() +
            static_cast<std::int64_t>(offsetSeconds) * DateTime::TicksPerSecond};
}

}  // namespace Template::Scripts::Time
