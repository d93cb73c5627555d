#pragma once
// A local clock that tests set by hand.
#include "persistence/time/local_clock.h"

namespace PersistenceTests {

class FakeClock final : public Template::Scripts::Time::ILocalClock {
public:
    Template::Scripts::Time::DateTime Now() const override { return now; }

    // 2024-03-01 12:00:00.
    Template::Scripts::Time::DateTime now{638'448'912'000'000'000};
};

}  // namespace PersistenceTests
