#pragma once
// Picks the configured rewards due today and restarts the day count when one is taken.
#include <cstdint>
#include <vector>

#include "persistence/daily/daily_detector.h"
#include "persistence/daily/daily_reward_config.h"
#include "persistence/store/savable_api.h"

namespace Template::Scripts::Daily {

class DailyRewardService {
public:
    DailyRewardService(Savable::SavableAPI& savable, std::uint16_t saveId, DailyRewardConfig config);

    // Every reward whose Day is today's day number, in configuration order.
    std::vector<DailyReward> GetRewards(Time::DateTime now);
    // The player has taken today's rewards: the day count restarts at now.
    void GotReward(Time::DateTime now);

private:
    DailyDetector _detector;
    DailyRewardConfig _config;
};

}  // namespace Template::Scripts::Daily
