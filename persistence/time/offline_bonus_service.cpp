#include "persistence/time/offline_bonus_service.h"

#include <cstdint>
#include <limits>

#include "persistence/time/rounding.h"

namespace Template::Scripts::Time {
namespace {

// The float32 product of seconds and rate, as the amount to add.
std::uint64_t Amount(float seconds, std::uint64_t rate) {
    const float r = static_cast<float>(static_cast<double>(rate));
    const float product = seconds * r;
    const std::int32_t add = RoundToInt32HalfEven(static_cast<double>(product));
    return add > 0 ? static_cast<std::uint64_t>(add) : 0;
}

// A balance at the top of its range stays there instead of wrapping round to nothing.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

OfflineBonusService::OfflineBonusService(OfflineBonusConfig config, ISavableOfflineData& savable)
    : _config(config), _savable(savable) {}

void OfflineBonusService::OnMissing(double secondMissing) {
    if (secondMissing < 0) return;
    const float s = static_cast<float>(secondMissing);
    _savable.Gold(SaturatingAdd(_savable.Gold(), Amount(s, _config.GoldPerMissingSeconds)));
    _savable.Diamond(SaturatingAdd(_savable.Diamond(), Amount(s, _config.DiamondPerMissingSeconds)));
    _savable.Score(SaturatingAdd(_savable.Score(), Amount(s, _config.ScorePerMissingSeconds)));
}

}  // namespace Template::Scripts::Time
