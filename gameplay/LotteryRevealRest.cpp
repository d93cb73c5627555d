/*
 * Waits for the payout signal, then turns over each tooth button that is still interactable, tints
 * it and writes a multiplier computed from the payout and the tooth's index.
 */
#include "gameplay/LotteryRevealRest.h"

#include <cstdint>
#include <string>

namespace Project::Scripts::Feedback {

void LotteryRevealRest::Describe(Platform::ClassBuilder<LotteryRevealRest>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&LotteryRevealRest::teethLottery>("teethLottery");
    c.Field<&LotteryRevealRest::earnMultiplier>("earnMultiplier");
    c.Field<&LotteryRevealRest::hint>("hint");
    c.Field<&LotteryRevealRest::unpickedColor>("unpickedColor");
    c.Field<&LotteryRevealRest::unpickedTextColor>("unpickedTextColor");
}

// Mixes both inputs into one unsigned hash, where overflow simply wraps, and maps the remainder of
// 0 to 2 onto 1 to 3. The same payout and index give the same number again.
int LotteryRevealRest::ShownMultiplier(std::int32_t payout, std::size_t index) {
    std::uint32_t h =
        static_cast<std::uint32_t>(payout) * 2654435761u ^ (static_cast<std::uint32_t>(index) + 1) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return 1 + static_cast<int>(h % 3);
}

void LotteryRevealRest::OnSyncStart() { _signalBus->Sub(this, &LotteryRevealRest::OnPaid); }

void LotteryRevealRest::OnPaid(OnReceiveMoney paid) {
    if (hint) hint->SetText("+" + std::to_string(paid.Money) + (paid.Money == 1 ? " COIN" : " COINS"));
    for (std::size_t i = 0; i < teethLottery.size(); ++i) {
        Platform::Button& tooth = *teethLottery[i];
        if (!tooth.interactable) continue;  // picked
        Platform::GameObject& object = tooth.GetGameObject();
        Platform::GameObject* covered = object.Child(0);
        Platform::GameObject* revealed = object.Child(1);
        // A tooth lacking either look is left as it is, still interactable, rather than half
        // turned over.
        if (!covered || !revealed) continue;
        covered->SetActive(false);
        revealed->SetActive(true);
        if (auto* look = revealed->GetComponent<Platform::Image>()) look->color = unpickedColor;
        // A short list or an empty entry only costs the tooth its number; it is turned over all
        // the same.
        if (i < earnMultiplier.size() && earnMultiplier[i]) {
            earnMultiplier[i]->SetNumber(ShownMultiplier(paid.Money, i), "X");
            earnMultiplier[i]->color = unpickedTextColor;
        }
        // A further payout signal now skips this tooth.
        tooth.interactable = false;
    }
}

}  // namespace Project::Scripts::Feedback
