/*
 * Measures the local time between two updates and reports a gap of more than a second to the
 * registered handlers. The last update's time is kept in the save store, so a gap can span a
 * restart.
 */
#include "persistence/time/missing_detector.h"

#include <algorithm>
#include <utility>

#include "persistence/time/system_local_clock.h"

namespace Template::Scripts::Time {

MissingDetector::MissingDetector(Savable::SavableAPI& savableApi, TimeService& timeService, std::uint16_t saveId,
                                 std::shared_ptr<const ILocalClock> clock)
    : _savableApi(savableApi), _id(saveId), _clock(clock ? std::move(clock) : std::make_shared<SystemLocalClock>()) {
    timeService.Register(*this);
}

// Keeps only the address, so a handler must be unregistered before it is destroyed.
void MissingDetector::Register(IMissingHandler& handler) { _list.push_back(&handler); }

void MissingDetector::UnRegister(IMissingHandler& handler) {
    auto it = std::find(_list.begin(), _list.end(), &handler);
    if (it != _list.end()) _list.erase(it);
}

void MissingDetector::OnUpdate(float&) {
    const DateTime now = _clock->Now();
    // With no stored time yet, the store keeps and returns now, so the gap is 0.
    DateTime last{_savableApi.GetLong(_id, now.Ticks)};
    // A stored value that is no date at all (a damaged file) measures no absence, rather
    // than a gap of thousands of years.
    if (!DateTime::IsValidTicks(last.Ticks)) last = now;
    const double secondsMissing =
        static_cast<double>(TicksBetween(last, now)) / static_cast<double>(DateTime::TicksPerSecond);
    // 25,000,000 ticks give 2.5 and fire; a clock set back gives a negative gap, which doesn't.
    if (secondsMissing > 1.0) FireMissingEvent(secondsMissing);
    _savableApi.SaveLong(_id, now.Ticks);
}

void MissingDetector::FireMissingEvent(double secondsMissing) {
    // The size is read again each turn, so a handler registered during a call is reached too.
    for (std::size_t i = 0; i < _list.size(); ++i) _list[i]->OnMissing(secondsMissing);
}

}  // namespace Template::Scripts::Time
