#pragma once
// The payout of the win panel made visible: the total counts up, coins fly
// from the total into the balance of the screen overlay, and the balance
// counts up as they land.
#include <cstdint>
#include <vector>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "flow/MoneySystem.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class CoinShower : public Template::Scripts::DI::InjectedMono {
public:
    using OnReceiveMoney = Template::Scripts::UI::WinLose::FinishLevelHandler::OnReceiveMoney;

    void OnSyncStart() override;
    void Update() override;

    // The flying coins, inside a container that covers the whole screen and is
    // anchored at its bottom-left corner.
    std::vector<Platform::Ref<Platform::RectTransform>> coins;
    Platform::Ref<Platform::RectTransform> from;
    Platform::Ref<Platform::RectTransform> to;
    Platform::Ref<Platform::Text> balanceText;
    // Counts up to the payout; may be left empty.
    Platform::Ref<Platform::Text> totalText;
    float countSeconds = 0.8f;
    float flightSeconds = 0.6f;
    float stagger = 0.08f;
    // Where the coins go up, in the container's x: from the start sideways
    // to it, up it, then in to the balance, so that they pass beside what is
    // to be read rather than over it. Below 0: straight, in a little arc.
    float laneX = -1;

    static void Describe(Platform::ClassBuilder<CoinShower>& c);

private:
    void OnPaid(OnReceiveMoney paid);
    Platform::Vector2 ToContainer(const Platform::RectTransform& target) const;
    // Where a coin is at e (0 at the start, 1 at the balance).
    Platform::Vector2 Along(Platform::Vector2 a, Platform::Vector2 b, float e) const;

    Platform::Ref<Template::Scripts::Monetization::MoneySystem> _money;
    std::int32_t _shownBalance = 0;
    std::int32_t _startBalance = 0;
    std::int32_t _payout = 0;
    float _time = -1;
};

}  // namespace Project::Scripts::Feedback
