#pragma once
// One configured daily reward.
#include <cstdint>

namespace Template::Scripts::Daily {

struct DailyReward {
    // The day number, counted from the last taken reward, on which this one is due.
    std::int32_t Day = 0;
    std::uint64_t Gold = 0;
    std::uint64_t Diamonds = 0;
    std::uint64_t Score = 0;

    friend bool operator==(const DailyReward&, const DailyReward&) = default;
};

}  // namespace Template::Scripts::Daily
