#pragma once
// The device's local clock, behind an interface so tests can set the time.
#include "persistence/time/date_time.h"

namespace Template::Scripts::Time {

class ILocalClock {
public:
    virtual ~ILocalClock() = default;
    // The current local date and time.
    virtual DateTime Now() const = 0;
};

}  // namespace Template::Scripts::Time
