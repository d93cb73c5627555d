#include "flow/MoneySystem.h"

#include <algorithm>
#include <limits>

#include "platform/preferences.h"

namespace Template::Scripts::Monetization {

void MoneySystem::Awake() { _playerMoney = Platform::Preferences::GetInt(PlayerMoneyPrefsId, 0); }

void MoneySystem::PlayerMoney(std::int64_t value) {
    // NOTE: the balance is a 32-bit integer; a sum beyond its largest value
    // saturates rather than wrapping to a negative balance (which would then
    // be stored as 0 and lose every coin).
    value = std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max());
    _playerMoney = static_cast<std::int32_t>(value);
    Platform::Preferences::SetInt(PlayerMoneyPrefsId, _playerMoney);
}

bool MoneySystem::Add(std::int32_t money) {
    if (money < 1) return false;
    PlayerMoney(std::int64_t{_playerMoney} + money);
    return true;
}

bool MoneySystem::Decrement(std::int32_t money) {
    if (_playerMoney < money) return false;
    PlayerMoney(std::int64_t{_playerMoney} - money);
    return true;
}

}  // namespace Template::Scripts::Monetization
