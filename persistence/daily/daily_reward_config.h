#pragma once
// The daily rewards on offer, in configuration order; several may share a day.
#include <memory>
#include <vector>

#include "persistence/daily/daily_reward.h"

namespace Template::Scripts::Daily {

struct DailyRewardConfig {
    // Shared with whoever built the configuration; an absent list offers nothing.
    std::shared_ptr<const std::vector<DailyReward>> Rewards;
};

}  // namespace Template::Scripts::Daily
