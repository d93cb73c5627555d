#pragma once
// Counts days since a reference moment kept in the store; the caller supplies the time.
#include <cstdint>

#include "persistence/store/savable_api.h"
#include "persistence/time/date_time.h"

namespace Template::Scripts::Daily {

class DailyDetector {
public:
    // The reference moment lives in the store's 64-bit signed section under saveId; the
    // store must outlive the detector.
    DailyDetector(Savable::SavableAPI& savable, std::uint16_t saveId);

    // The number of 24-hour periods since the reference moment, rounded half to even.
    // The first call ever stores now as the reference and gives 0.
    std::int32_t GetCurrentDay(Time::DateTime now);
    // Makes now the reference moment.
    void SetCurrentDay(Time::DateTime now);

private:
    Savable::SavableAPI& _savable;
    std::uint16_t _saveId;
};

}  // namespace Template::Scripts::Daily
