// Per-frame updaters, absence detection and the offline bonus.
#include "persistence/time/time_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "fake_clock.h"
#include "memory_file.h"
#include "persistence/store/savable_api.h"
#include "persistence/time/missing_detector.h"
#include "persistence/time/offline_bonus_service.h"
#include "persistence/time/rounding.h"
#include "persistence/time/system_local_clock.h"

namespace {

using namespace Template::Scripts::Time;
using PersistenceTests::FakeClock;
using PersistenceTests::MemoryFile;
using Template::Scripts::Savable::SavableAPI;

struct Recorder final : IUpdater {
    std::function<void(float&)> action;
    std::vector<float> seen;
    void OnUpdate(float& deltaTime) override {
        // The value is noted before the action runs, so the list shows what this updater was
        // handed and not what it made of it.
        seen.push_back(deltaTime);
        if (action) action(deltaTime);
    }
};

TEST(TimeService, UpdatersShareOneDeltaPerTickInRegistrationOrder) {
    TimeService service;
    Recorder first, zeroing, last;
    zeroing.action = [](float& d) { d = 0; };
    service.Register(first);
    service.Register(zeroing);
    service.Register(last);
    // Registering twice is allowed and gives two calls per tick, here one before and one after the
    // updater that sets the delta to 0.
    service.Register(first);

    service.UpdateFromMono(0.25f);
    // The updaters get the same float by reference: the first call sees 0.25, then the zeroing
    // updater changes it, and the second call sees 0.
    EXPECT_EQ(first.seen, (std::vector<float>{0.25f, 0.0f}));
    EXPECT_EQ(last.seen, std::vector<float>{0.0f});

    // The change does not outlive its tick.
    service.UpdateFromMono(0.5f);
    EXPECT_EQ(zeroing.seen, (std::vector<float>{0.25f, 0.5f}));
}

TEST(TimeService, ChangesDuringATick) {
    TimeService service;
    Recorder removed, remover, skipped, added, adder;
    remover.action = [&](float&) { service.UnRegister(removed); };
    adder.action = [&](float&) {
        service.Register(added);
        adder.action = nullptr;
    };
    service.Register(removed);
    service.Register(remover);
    service.Register(skipped);
    service.Register(adder);

    // The updaters start as removed, remover, skipped, adder. While position 1 runs, position 0 is
    // taken out, so skipped slides into position 1 and the loop goes on with adder at position 2.
    // The updater that adder appends lies ahead of the loop and is still reached in this tick.
    service.UpdateFromMono(1.0f);
    // Removing an earlier updater moves the next one into the position already visited.
    EXPECT_TRUE(skipped.seen.empty());
    EXPECT_EQ(added.seen.size(), 1u);

    service.UnRegister(removed);  // no longer registered: nothing happens
    service.UpdateFromMono(1.0f);
    EXPECT_EQ(removed.seen.size(), 1u);
    EXPECT_EQ(skipped.seen.size(), 1u);
    EXPECT_EQ(added.seen.size(), 2u);
}

struct MissingRecorder final : IMissingHandler {
    std::vector<double> seen;
    void OnMissing(double secondMissing) override { seen.push_back(secondMissing); }
};

class MissingDetectorTest : public ::testing::Test {
protected:
    static constexpr std::uint16_t kId = 11;
    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    SavableAPI store{{"missing"}, file};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    TimeService service;
    // Declared after the store, the service and the clock because it is built from them; members
    // are destroyed in reverse order, so it also goes first.
    MissingDetector detector{store, service, kId, clock};
    MissingRecorder handler;

    void SetUp() override { detector.Register(handler); }
    // The frame time plays no part in the absences: the tests move the fake clock, and the
    // detector compares its time with the stored one.
    void Tick() { service.UpdateFromMono(0.016f); }
};

TEST_F(MissingDetectorTest, FirstTickStoresTheTimeAndReportsNothing) {
    Tick();
    EXPECT_TRUE(handler.seen.empty());
    // The stored time is what the next tick, or the next run, measures its gap from.
    EXPECT_EQ(store.GetLong(kId, 0), clock->now.Ticks);
}

TEST_F(MissingDetectorTest, OnlyGapsOfMoreThanOneSecondAreReported) {
    struct Case {
        std::int64_t gapTicks;
        bool reported;
    };
    // The limit itself does not count: a gap of exactly one second is silent, and one tick more is
    // reported.
    const Case cases[] = {
        {DateTime::TicksPerSecond / 2, false}, {DateTime::TicksPerSecond, false}, {DateTime::TicksPerSecond + 1, true},
        {90 * DateTime::TicksPerSecond, true}, {-DateTime::TicksPerHour, false},  // the clock was set back
    };
    // This tick stores a starting time, without which the first case would have nothing to be
    // compared with.
    Tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gapTicks);
        handler.seen.clear();
        clock->now = clock->now + c.gapTicks;
        Tick();
        ASSERT_EQ(handler.seen.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_DOUBLE_EQ(handler.seen[0], static_cast<double>(c.gapTicks) / DateTime::TicksPerSecond);
        }
        // The time is stored after silent gaps and backward jumps too, so each gap is measured
        // from the tick before and short ones never add up to an absence.
        EXPECT_EQ(store.GetLong(kId, 0), clock->now.Ticks);
    }
}

TEST_F(MissingDetectorTest, TimeOfThePreviousRunCounts) {
    // Puts a time 90 seconds back under the detector's id before its first tick, as an earlier run
    // would have left it.
    store.SaveLong(kId, (clock->now + -90 * DateTime::TicksPerSecond).Ticks);
    Tick();
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_DOUBLE_EQ(handler.seen[0], 90.0);

    // A stored value that is no date at all is replaced without an absence.
    store.SaveLong(kId, std::numeric_limits<std::int64_t>::min());
    // The present time minus the lowest int64 does not fit in an int64, so such a value has to be
    // turned down before a gap is worked out.
    Tick();
    EXPECT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(store.GetLong(kId, 0), clock->now.Ticks);
}

struct Wallet final : ISavableOfflineData {
    std::uint64_t gold = 0, diamond = 0, score = 0;
    std::uint64_t Gold() const override { return gold; }
    void Gold(std::uint64_t v) override { gold = v; }
    std::uint64_t Diamond() const override { return diamond; }
    void Diamond(std::uint64_t v) override { diamond = v; }
    std::uint64_t Score() const override { return score; }
    void Score(std::uint64_t v) override { score = v; }
};

TEST(OfflineBonusService, AddsRoundedFloatProducts) {
    constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        double seconds;
        OfflineBonusConfig rates;
        std::uint64_t startGold;
        std::uint64_t gold, diamond, score;
    };
    // Each product is rounded and limited to int32 before it is added. 1e9 seconds at rate 10
    // would be 1e10 and stops at 2147483647. 16777217 is 2^24 + 1, the first whole number a
    // float32 cannot hold, so it becomes 16777216. In the last case a plain sum would wrap around
    // to 1; the balance stops at the maximum instead.
    const Case cases[] = {
        {90.0, {2, 0, 1}, 0, 180, 0, 90},
        {0.25, {2, 0, 0}, 5, 5, 0, 0},  // 0.5 rounds to the even 0
        {0.75, {2, 0, 0}, 0, 2, 0, 0},  // 1.5 rounds to the even 2
        {2.5, {1, 1, 1}, 0, 2, 2, 2},
        {-10.0, {5, 5, 5}, 7, 7, 0, 0},                  // a negative absence changes nothing
        {1.0, {16'777'217, 0, 0}, 0, 16'777'216, 0, 0},  // a float32 rate keeps 24 bits
        {1e9, {10, 0, 0}, 0, 2'147'483'647, 0, 0},       // limited to the int32 range
        {1.0, {3, 0, 0}, maxU64 - 1, maxU64, 0, 0},      // a full balance stays full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // A new wallet for each case keeps one case's balances out of the next.
        Wallet wallet;
        wallet.gold = c.startGold;
        OfflineBonusService service(c.rates, wallet);
        service.OnMissing(c.seconds);
        EXPECT_EQ(wallet.gold, c.gold);
        EXPECT_EQ(wallet.diamond, c.diamond);
        EXPECT_EQ(wallet.score, c.score);
    }
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        std::int32_t rounded;
    };
    // Only exact halves go to the even side; values just beside 0.5 go to the nearer number.
    // Out-of-range values and NaN need handling before the cast, because converting them to an
    // integer is undefined in C++. The lowest int32 is written as a subtraction since 2147483648
    // itself does not fit in an int.
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999999, 0},
        {0.50000001, 1},
        {1e12, 2'147'483'647},
        {-1e12, -2'147'483'647 - 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundToInt32HalfEven(c.value), c.rounded) << c.value;
}

// Local time differs from UTC by less than a day, whatever the device's zone.
TEST(SystemLocalClock, CountsTicksFromYearOne) {
    const auto utcSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Moves the count from the Unix epoch to year one by adding the ticks that lie between the
    // two.
    const std::int64_t utcTicks = DateTime::UnixEpochTicks + utcSeconds * DateTime::TicksPerSecond;
    const std::int64_t local = SystemLocalClock().Now().Ticks;
    // A day is wide enough for any zone offset and for the moment that passes between the two
    // clock readings, yet a wrong starting year or tick size would far exceed it.
    EXPECT_LT(std::abs(local - utcTicks), DateTime::TicksPerDay);
}

}  // namespace
