#pragma once
// The tooth lottery on the win panel: each of up to three taps reveals a coin
// multiplier of 1, 2 or 3 under the tapped tooth; the payout is the number of
// cleaned teeth times the sum of the revealed multipliers, published once at
// the third tap.
#include <array>
#include <cstdint>
#include <vector>

#include "composition/InjectedMono.h"
#include "gameplay/OnReceiveTeethCount.h"
#include "platform/ui.h"

namespace Project::Scripts::Lottery {

class LotteryMechanics : public Template::Scripts::DI::InjectedMono {
public:
    static constexpr int TapsToPay = 3;

    void OnSyncStart() override;

    // Bound to the press of every tooth button. The tooth is the button the
    // press selected; a tap that selected no tooth reveals nothing but still
    // counts. Taps after the third only show the coin again.
    void ClickTime();

    // The current payout; starts at 1 and is never authored. It stops at the
    // largest 32-bit value instead of wrapping.
    std::int32_t finalScore = 1;
    Platform::Ref<Platform::Text> totalEarn;
    // Entry i shows the multiplier revealed under teethLottery[i].
    std::vector<Platform::Ref<Platform::Text>> earnMultiplier;
    Platform::Ref<Platform::GameObject> coinObject;
    Platform::Ref<Platform::Button> collectMoney;
    // Each tooth button has its covered look as child 0 and its revealed look
    // as child 1.
    std::vector<Platform::Ref<Platform::Button>> teethLottery;

    static void Describe(Platform::ClassBuilder<LotteryMechanics>& c);

private:
    void OnReceiveTeethCount(Teeth::OnReceiveTeethCount payload);
    void Reveal(std::size_t index);

    // ×1, ×2 and ×3 with a third of the chance each.
    const std::array<std::int32_t, 9> _multiplyCounter{1, 1, 1, 2, 2, 2, 3, 3, 3};
    std::int32_t _counter = 0;
    std::int32_t _teethCount = 0;
    std::int32_t _click = 0;
    std::int32_t _multiplyRandomLottery = 0;
};

}  // namespace Project::Scripts::Lottery
