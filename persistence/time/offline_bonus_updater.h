#pragma once
// A listener for the amounts an offline bonus adds. Declared for games that want one;
// OfflineBonusService does not call it.
#include <cstdint>

namespace Template::Scripts::Time {

class IOfflineBonusUpdater {
public:
    virtual ~IOfflineBonusUpdater() = default;
    virtual void OnIncreaseGold(std::uint64_t amount) = 0;
    virtual void OnIncreaseDiamond(std::uint64_t amount) = 0;
    virtual void OnIncreaseScore(std::uint64_t amount) = 0;
};

}  // namespace Template::Scripts::Time
