/*
 * Runs the tap game of the win panel: a press is matched to a tooth button, which is turned over
 * and given a random multiplier, and the payout is worked out anew from the sum so far. The teeth
 * count arrives by signal and is only stored, so it has to come before the taps; a later one takes
 * effect at the next reveal.
 */
#include "gameplay/LotteryMechanics.h"

#include <algorithm>
#include <limits>
#include <string>

#include "flow/FinishLevelHandler.h"
#include "flow/SoundHandler.h"
#include "platform/random.h"

namespace Project::Scripts::Lottery {

namespace {

// The child look of a tooth button; a button authored without it is a
// missing reference, reported like any other.
Platform::GameObject& Look(const Platform::Button& tooth, std::size_t child, const Platform::Object* owner) {
    Platform::GameObject* look = tooth.GetGameObject().Child(child);
    if (!look)
        throw Platform::MissingReferenceError(
            "teethLottery: child " + std::to_string(child) + " of '" + tooth.GetGameObject().Path() + "'", false,
            owner);
    return *look;
}

}  // namespace

void LotteryMechanics::Describe(Platform::ClassBuilder<LotteryMechanics>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&LotteryMechanics::totalEarn>("totalEarn");
    c.Field<&LotteryMechanics::earnMultiplier>("earnMultiplier");
    c.Field<&LotteryMechanics::coinObject>("coinObject");
    c.Field<&LotteryMechanics::collectMoney>("collectMoney");
    c.Field<&LotteryMechanics::teethLottery>("teethLottery");
}

void LotteryMechanics::OnSyncStart() {
    coinObject->SetActive(false);
    collectMoney->GetGameObject().SetActive(false);
    _signalBus->Sub(this, &LotteryMechanics::OnReceiveTeethCount);
}

void LotteryMechanics::OnReceiveTeethCount(Teeth::OnReceiveTeethCount payload) { _teethCount = payload.TeethCount; }

void LotteryMechanics::ClickTime() {
    coinObject->SetActive(true);
    if (_click >= TapsToPay) return;

    // ClickTime gets no argument, so the tooth is found by comparing the selected object's button
    // with the list.
    Platform::GameObject* selected = Platform::EventSystem::CurrentSelectedGameObject();
    Platform::Button* pressed = selected ? selected->GetComponent<Platform::Button>() : nullptr;
    if (pressed)
        for (std::size_t i = 0; i < teethLottery.size(); ++i)
            if (teethLottery[i].Get() == pressed) Reveal(i);

    // The count is raised only afterwards, so 2 here means the third tap. The guard above then
    // stops a fourth from firing the payout again.
    if (_click >= TapsToPay - 1) {
        collectMoney->GetGameObject().SetActive(true);
        _signalBus->Fire(Template::Scripts::UI::WinLose::FinishLevelHandler::OnReceiveMoney{finalScore});
    }
    ++_click;
}

void LotteryMechanics::Reveal(std::size_t index) {
    Platform::Button& tooth = *teethLottery[index];
    Look(tooth, 0, this).SetActive(false);
    Look(tooth, 1, this).SetActive(true);
    // LotteryRevealRest takes a tooth with this flag cleared as picked, so it must be cleared
    // before the payout signal goes out.
    tooth.interactable = false;
    SoundHandler::Play(SoundHandler::Pick);

    // The size is passed as the upper bound, which relies on Range leaving that bound out.
    _multiplyRandomLottery = _multiplyCounter[static_cast<std::size_t>(
        Platform::Random::Range(0, static_cast<int>(_multiplyCounter.size())))];
    if (index >= earnMultiplier.size())
        throw Platform::MissingReferenceError("earnMultiplier[" + std::to_string(index) + "]", false, this);
    earnMultiplier[index]->SetNumber(_multiplyRandomLottery, "X");

    // With 12 teeth and draws of 2, 3 and 1, the sum goes 2, 5, 6 and the payout 24, 60, 72.
    _counter += _multiplyRandomLottery;
    // NOTE: the payout saturates at the largest 32-bit value rather than
    // wrapping to a negative amount that would pay nothing.
    std::int64_t payout = std::int64_t{_teethCount} * _counter;
    finalScore = static_cast<std::int32_t>(std::clamp<std::int64_t>(payout, std::numeric_limits<std::int32_t>::min(),
                                                                    std::numeric_limits<std::int32_t>::max()));
    totalEarn->SetNumber(finalScore);
}

}  // namespace Project::Scripts::Lottery
