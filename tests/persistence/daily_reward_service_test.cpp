// Day counting from the last taken reward, and the rewards due on a day.
#include "persistence/daily/daily_reward_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "memory_file.h"
#include "persistence/daily/daily_detector.h"
#include "persistence/store/savable_api.h"

namespace {

using namespace Template::Scripts::Daily;
using PersistenceTests::MemoryFile;
using Template::Scripts::Savable::SavableAPI;
using Template::Scripts::Time::DateTime;

// Tests that need a second, independent reward reference in the same store use kId + 1.
constexpr std::uint16_t kId = 3;
// Noon on 2024-03-01. Twelve hours later is already the next calendar date, yet day 0 is expected
// there, so elapsed time counts and not the date.
const DateTime kStart{638'448'912'000'000'000};

class DailyTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    // Declared after file because members are initialized in order and the store is built from
    // that pointer.
    SavableAPI store{{"daily"}, file};
};

TEST_F(DailyTest, DayNumberIsRoundedHalfToEven) {
    struct Case {
        std::int64_t sinceReward;
        std::int32_t day;
    };
    // Exact halves go to the even day: 12 hours is 0.5 and gives 0, 36 hours is 1.5 and gives 2.
    // One second past 12 hours is enough for day 1, and a time before the reference gives a
    // negative day.
    const Case cases[] = {
        {0, 0},
        {11 * DateTime::TicksPerHour, 0},
        {12 * DateTime::TicksPerHour, 0},
        {12 * DateTime::TicksPerHour + DateTime::TicksPerSecond, 1},
        {25 * DateTime::TicksPerHour, 1},
        {36 * DateTime::TicksPerHour, 2},
        {-25 * DateTime::TicksPerHour, -1},
        {400 * DateTime::TicksPerDay, 400},
    };
    DailyDetector detector(store, kId);
    detector.SetCurrentDay(kStart);
    for (const Case& c : cases) EXPECT_EQ(detector.GetCurrentDay(kStart + c.sinceReward), c.day) << c.sinceReward;
}

TEST_F(DailyTest, FirstQueryFixesTheReferenceAtDayZero) {
    DailyDetector detector(store, kId);
    EXPECT_EQ(detector.GetCurrentDay(kStart), 0);
    // The default of 0 differs from kStart, so this passes only if the query above stored the
    // reference.
    EXPECT_EQ(store.GetLong(kId, 0), kStart.Ticks);
    EXPECT_EQ(detector.GetCurrentDay(kStart + DateTime::TicksPerDay), 1);
}

TEST_F(DailyTest, RewardsDueOnTheCurrentDayInConfigurationOrder) {
    // The first number of each reward is the day it is due, so day 1 has two entries that are not
    // neighbours.
    const auto rewards = std::make_shared<std::vector<DailyReward>>(
        std::vector<DailyReward>{{0, 1, 0, 0}, {1, 10, 0, 0}, {2, 20, 0, 0}, {1, 0, 5, 0}});
    DailyRewardService service(store, kId, {rewards});

    // This query also fixes the reference at kStart, which the 25 hours below are measured from.
    EXPECT_EQ(service.GetRewards(kStart), std::vector<DailyReward>{(*rewards)[0]});
    EXPECT_EQ(service.GetRewards(kStart + 25 * DateTime::TicksPerHour),
              (std::vector<DailyReward>{(*rewards)[1], (*rewards)[3]}));

    // Taking the rewards restarts the count.
    service.GotReward(kStart + 25 * DateTime::TicksPerHour);
    // One hour after the taken reward rounds to day 0 again.
    EXPECT_EQ(service.GetRewards(kStart + 26 * DateTime::TicksPerHour), std::vector<DailyReward>{(*rewards)[0]});
    EXPECT_TRUE(service.GetRewards(kStart + 100 * DateTime::TicksPerDay).empty());
}

TEST_F(DailyTest, EmptyConfigurationOffersNothing) {
    DailyRewardService empty(store, kId, {std::make_shared<std::vector<DailyReward>>()});
    // No list at all, as opposed to an empty one.
    DailyRewardService absent(store, kId + 1, {});
    EXPECT_TRUE(empty.GetRewards(kStart).empty());
    EXPECT_TRUE(absent.GetRewards(kStart).empty());
}

}  // namespace
