#pragma once
// Per-second rates at which an absence turns into currencies.
#include <cstdint>

namespace Template::Scripts::Time {

struct OfflineBonusConfig {
    std::uint64_t GoldPerMissingSeconds = 0;
    std::uint64_t DiamondPerMissingSeconds = 0;
    std::uint64_t ScorePerMissingSeconds = 0;
};

}  // namespace Template::Scripts::Time
