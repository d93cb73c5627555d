/*
 * Matches the configured rewards against a day count kept in the store; asking for rewards does
 * not mark them as taken, so the caller must follow up with GotReward.
 */
#include "persistence/daily/daily_reward_service.h"

#include <utility>

namespace Template::Scripts::Daily {

DailyRewardService::DailyRewardService(Savable::SavableAPI& savable, std::uint16_t saveId, DailyRewardConfig config)
    : _detector(savable, saveId), _config(std::move(config)) {}

std::vector<DailyReward> DailyRewardService::GetRewards(Time::DateTime now) {
    // The count is rounded half to even: 12 hours after the reference is still day 0, while 36
    // hours after it is already day 2.
    const std::int32_t day = _detector.GetCurrentDay(now);
    std::vector<DailyReward> due;
    if (!_config.Rewards) return due;
    for (const DailyReward& reward : *_config.Rewards)
        if (reward.Day == day) due.push_back(reward);
    return due;
}

void DailyRewardService::GotReward(Time::DateTime now) { _detector.SetCurrentDay(now); }

}  // namespace Template::Scripts::Daily
