#pragma once
// After the third pick of the tooth lottery, turns the teeth that were not
// picked over too, dimmed, each with a multiplier the player might have had,
// and puts the payout where the prompt to pick was.
// Those multipliers are for show: drawn from the payout and the tooth's place,
// not from the game's random source, so the rest of the run is unchanged.
#include <vector>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class LotteryRevealRest : public Template::Scripts::DI::InjectedMono {
public:
    using OnReceiveMoney = Template::Scripts::UI::WinLose::FinishLevelHandler::OnReceiveMoney;

    void OnSyncStart() override;

    // As the lottery has them: child 0 the covered look, child 1 the revealed one.
    std::vector<Platform::Ref<Platform::Button>> teethLottery;
    std::vector<Platform::Ref<Platform::Text>> earnMultiplier;
    // The prompt to pick, which gives way to the result; may be left empty.
    Platform::Ref<Platform::Text> hint;
    // The revealed look of a tooth that was not picked, and its multiplier's.
    Platform::Color unpickedColor{0.32f, 0.40f, 0.48f, 1};
    Platform::Color unpickedTextColor{1, 1, 1, 1};

    // 1, 2 or 3.
    static int ShownMultiplier(std::int32_t payout, std::size_t index);

    static void Describe(Platform::ClassBuilder<LotteryRevealRest>& c);

private:
    void OnPaid(OnReceiveMoney paid);
};

}  // namespace Project::Scripts::Feedback
