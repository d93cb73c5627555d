#pragma once
// Plays the level's sounds from its signals: a cleaned tooth (a semitone
// higher for each tooth of a streak, back down when it breaks), the finish
// line, the win or the loss, the coins paid; loops the music while the level
// is played, warns once when the paste runs low, and gives the buttons bound
// to Tap their click. Effects of a single component's own action (a refill,
// a hole or saw hit, a lottery pick) are played by that component.
#include <string>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "gameplay/LevelController.h"
#include "gameplay/OnTriggerFinishAnimation.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/CleanStreak.h"

namespace Project::Scripts::Audio {

class SoundBoard : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;
    using OnReceiveMoney = Template::Scripts::UI::WinLose::FinishLevelHandler::OnReceiveMoney;

    void OnSyncStart() override;
    void OnSyncAfterStart() override;
    void Update() override;

    // Bound to the press of a button, beside its own action.
    void Tap();

    // The level's music (a sound of the content) and its volume.
    std::string music = "music";
    float musicVolume = 0.45f;
    // Semitones the clean sound rises by at most along a streak.
    int streakSemitones = 12;
    // The tube's bulge amount at or below which the paste counts as running
    // low (PasteAnimation::LoseThreshold is empty); warned once, and again
    // only after a refill lifts it well above.
    float lowPaste = -100;

    // The clean sound's pitch for the n-th tooth of a streak (1 the first).
    float StreakPitch(int n) const;

    static void Describe(Platform::ClassBuilder<SoundBoard>& c);

private:
    void OnClean(Feedback::OnCleanStreak payload);
    void OnFinishLine(ToothPaste::OnTriggerFinishAnimation payload);
    void OnFinish(FinishSignal payload);
    void OnMoney(OnReceiveMoney payload);

    Platform::Ref<Level::LevelController> _level;
    Platform::Ref<ToothPaste::PasteAnimation> _tube;
    bool _warned = false;
    // The loss signal repeats; its sound plays once.
    bool _finished = false;
};

}  // namespace Project::Scripts::Audio
