#pragma once
// The operating system's wall clock, shifted to the device's time zone.
#include "persistence/time/local_clock.h"

namespace Template::Scripts::Time {

class SystemLocalClock final : public ILocalClock {
public:
    DateTime Now() const override;
};

}  // namespace Template::Scripts::Time
