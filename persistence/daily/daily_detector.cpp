#include "persistence/daily/daily_detector.h"

#include "persistence/time/rounding.h"

namespace Template::Scripts::Daily {

DailyDetector::DailyDetector(Savable::SavableAPI& savable, std::uint16_t saveId) : _savable(savable), _saveId(saveId) {}

std::int32_t DailyDetector::GetCurrentDay(Time::DateTime now) {
    Time::DateTime reference{_savable.GetLong(_saveId, now.Ticks)};
    // A stored value that is no date at all (a damaged file) counts as today.
    if (!Time::DateTime::IsValidTicks(reference.Ticks)) reference = now;
    const double days =
        static_cast<double>(Time::TicksBetween(reference, now)) / static_cast<double>(Time::DateTime::TicksPerDay);
    return Time::RoundToInt32HalfEven(static_cast<double>(static_cast<float>(days)));
}

void DailyDetector::SetCurrentDay(Time::DateTime now) { _savable.SaveLong(_saveId, now.Ticks); }

}  // namespace Template::Scripts::Daily
