/*
 * Runs on one clock, _time, which rests below 0: OnPaid sets it to 0 and Update advances it until
 * the total is counted and the coins have landed. Each frame places the flying coins on their
 * staggered ways between the two targets. The share of coins landed then moves the shown balance
 * from its value at the payout towards the one _money holds.
 */
#include "gameplay/CoinShower.h"

#include <algorithm>
#include <cmath>

#include "composition/Markers.h"
#include "platform/same_math.h"
#include "platform/time.h"

namespace Project::Scripts::Feedback {

void CoinShower::Describe(Platform::ClassBuilder<CoinShower>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&CoinShower::coins>("coins");
    c.Field<&CoinShower::from>("from");
    c.Field<&CoinShower::to>("to");
    c.Field<&CoinShower::balanceText>("balanceText");
    c.Field<&CoinShower::totalText>("totalText");
    c.Field<&CoinShower::countSeconds>("countSeconds");
    c.Field<&CoinShower::flightSeconds>("flightSeconds");
    c.Field<&CoinShower::stagger>("stagger");
    c.Field<&CoinShower::laneX>("laneX");
    c.Point<&CoinShower::_money, Template::Scripts::DI::In>("_money");
}

void CoinShower::OnSyncStart() {
    for (auto& coin : coins)
        if (coin) coin->GetGameObject().SetActive(false);
    _shownBalance = _money->PlayerMoney();
    _signalBus->Sub(this, &CoinShower::OnPaid);
}

void CoinShower::OnPaid(OnReceiveMoney paid) {
    // Starts from the number on screen, since _money may already include the payout; a second
    // payout during a run carries on from there without a jump.
    _startBalance = _shownBalance;
    _payout = paid.Money;
    _time = 0;
}

Platform::Vector2 CoinShower::ToContainer(const Platform::RectTransform& target) const {
    // The coins' container spans the screen: its screen rectangle and its size
    // in canvas units give the scale between the two.
    const Platform::RectTransform* container =
        coins.front()->GetGameObject().Parent()->GetComponent<Platform::RectTransform>();
    Platform::ScreenRect box = container->ScreenRectangle();
    // A box 1920 pixels wide over a container of 960 units gives 2, so a point 500 pixels from the
    // box's left edge lies at x = 250. The width's scale serves both axes.
    float scale = container->Width() > 0 ? box.Size().x / container->Width() : 1;
    Platform::Vector2 p = target.ScreenRectangle().Center();
    return {(p.x - box.min.x) / scale, (p.y - box.min.y) / scale};
}

Platform::Vector2 CoinShower::Along(Platform::Vector2 a, Platform::Vector2 b, float e) const {
    if (laneX < 0) {
        // A little arc upwards on the way.
        return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e + 160 * Platform::Math::Sin(3.1415927f * e)};
    }
    // Three legs at one speed: out to the lane, up it, in to the balance.
    Platform::Vector2 points[4] = {a, {laneX, a.y}, {laneX, b.y}, b};
    float lengths[3], total = 0;
    for (int i = 0; i < 3; ++i) total += lengths[i] = glm::length(points[i + 1] - points[i]);
    float at = e * total;
    for (int i = 0; i < 3; ++i) {
        // Takes off whole legs until the rest fits: legs of 100, 300 and 100 at e = 0.5 leave 250,
        // then 150 on the second leg, half way along it. The last leg takes whatever rounding
        // leaves over, and a leg without length gives its end instead of dividing by 0.
        if (at <= lengths[i] || i == 2)
            return lengths[i] > 0 ? points[i] + (points[i + 1] - points[i]) * std::min(1.0f, at / lengths[i])
                                  : points[i + 1];
        at -= lengths[i];
    }
    return b;
}

void CoinShower::Update() {
    if (_time < 0) return;
    _time += Platform::Time::DeltaTime();

    if (totalText) {
        float share = countSeconds > 0 ? std::min(1.0f, _time / countSeconds) : 1;
        totalText->SetNumber(static_cast<std::int32_t>(std::lround(static_cast<double>(_payout) * share)));
    }

    // The balance the game now holds, whoever added the payout first.
    std::int32_t target = _money->PlayerMoney();
    std::size_t landed = 0;
    if (!coins.empty()) {
        Platform::Vector2 a = ToContainer(*from), b = ToContainer(*to);
        for (std::size_t k = 0; k < coins.size(); ++k) {
            // Below 0 the coin has not set off, from 1 on it has landed: at 0.46 seconds, coin 2
            // with a stagger of 0.08 and a flight of 0.6 is at 0.5.
            float p = flightSeconds > 0 ? (_time - stagger * static_cast<float>(k)) / flightSeconds : 1;
            Platform::RectTransform& coin = *coins[k];
            bool flying = p >= 0 && p < 1;
            coin.GetGameObject().SetActive(flying);
            if (p >= 1) ++landed;
            if (!flying) continue;
            coin.anchoredPosition = Along(a, b, p * p * (3 - 2 * p));
        }
    }
    std::size_t all = coins.empty() ? 1 : coins.size();
    // Without coins, one counts as landed, so the balance goes straight to the target and the
    // division below never meets a 0.
    if (coins.empty()) landed = 1;
    // Multiplies before dividing, in 64 bits so that the product has room: from 100 to 200 with 3
    // of 8 coins landed shows 137, and with all landed exactly 200.
    _shownBalance = static_cast<std::int32_t>(_startBalance + (static_cast<std::int64_t>(target) - _startBalance) *
                                                                  static_cast<std::int64_t>(landed) /
                                                                  static_cast<std::int64_t>(all));
    balanceText->SetNumber(_shownBalance);
    if (landed == all && _time >= countSeconds) _time = -1;
}

}  // namespace Project::Scripts::Feedback
