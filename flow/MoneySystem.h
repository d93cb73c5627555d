#pragma once
// The player's coin balance, cached and kept in the preferences store. A plain
// component on the system object, offered to others by injection; every
// change to the balance goes through it.
#include <cstdint>

#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts::Monetization {

class MoneySystem : public Platform::Component {
public:
    static constexpr const char* PlayerMoneyPrefsId = "PlayerMoney";

    // Reads the stored balance (0 when nothing is stored), as stored.
    void Awake() override;

    std::int32_t PlayerMoney() const { return _playerMoney; }

    bool IsPurchasable(std::int32_t price) const { return _playerMoney >= price; }
    // Refuses amounts below 1. The balance stops at the largest 32-bit value.
    bool Add(std::int32_t money);
    // Refuses an amount larger than the balance.
    bool Decrement(std::int32_t money);

private:
    // Negative values become 0; the result is cached and stored.
    void PlayerMoney(std::int64_t value);

    std::int32_t _playerMoney = 0;
};

}  // namespace Template::Scripts::Monetization
