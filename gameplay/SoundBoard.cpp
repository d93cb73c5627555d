/*
 * Plays the level's music and turns signals into sounds, while Update watches the tube's paste and
 * warns when it runs low. The tube is looked up once in OnSyncStart; without one the warning is
 * skipped but the signal sounds still play.
 */
#include "gameplay/SoundBoard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "composition/Markers.h"
#include "flow/SoundHandler.h"

namespace Project::Scripts::Audio {

namespace {
// How far above the warning level a refill must lift the paste before the
// next fall below it warns again.
constexpr float kRearm = 15;
}  // namespace

void SoundBoard::Describe(Platform::ClassBuilder<SoundBoard>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&SoundBoard::music>("music");
    c.Field<&SoundBoard::musicVolume>("musicVolume");
    c.Field<&SoundBoard::streakSemitones>("streakSemitones");
    c.Field<&SoundBoard::lowPaste>("lowPaste");
    c.Point<&SoundBoard::_level, Template::Scripts::DI::In>("_level");
}

void SoundBoard::OnSyncStart() {
    std::vector<ToothPaste::PasteAnimation*> tubes;
    Platform::Scenes::FindAll(tubes);
    if (!tubes.empty()) _tube.Reset(tubes.front());
    _signalBus->Sub(this, &SoundBoard::OnClean);
    _signalBus->Sub(this, &SoundBoard::OnFinishLine);
    _signalBus->Sub(this, &SoundBoard::OnFinish);
    _signalBus->Sub(this, &SoundBoard::OnMoney);
}

void SoundBoard::OnSyncAfterStart() { SoundHandler::PlayMusic(music, musicVolume); }

void SoundBoard::Update() {
    ToothPaste::PasteAnimation* tube = _tube.Get();
    Level::LevelController* level = _level.Get();
    // The warning is held back outside the Game state, so a tube emptied by a loss does not set it
    // off afterwards.
    if (!tube || !level || level->levelSwitching != Level::LevelSystem::Game) return;
    Platform::BulgeModifier* body = tube->bodyDecrease.Get();
    if (!body) return;
    float paste = body->amount.z;
    // The amount falls as paste drains. With lowPaste at -100, the warning sounds at -100 and is
    // armed again only above -85, so hovering around the level does not repeat it.
    if (!_warned && paste <= lowPaste) {
        _warned = true;
        SoundHandler::Play(SoundHandler::PasteLow, 1, 0);
    } else if (_warned && paste > lowPaste + kRearm) {
        _warned = false;
    }
}

void SoundBoard::Tap() { SoundHandler::Play(SoundHandler::Tap); }

// The first clean has pitch 1 and the 13th, 12 semitones up, has pitch 2 if streakSemitones allows
// it. The inner max keeps a negative setting from giving clamp an upper bound below its lower one,
// which is undefined.
float SoundBoard::StreakPitch(int n) const {
    int steps = std::clamp(n - 1, 0, std::max(0, streakSemitones));
    return std::exp2(static_cast<float>(steps) / 12.0f);
}

// A streak's rising pitch is its variety: no random wobble on top.
void SoundBoard::OnClean(Feedback::OnCleanStreak payload) {
    if (payload.Count > 0) SoundHandler::PlayAt(SoundHandler::Clean, 1, StreakPitch(payload.Count));
}

void SoundBoard::OnFinishLine(ToothPaste::OnTriggerFinishAnimation) { SoundHandler::Play(SoundHandler::Finish, 1, 0); }

void SoundBoard::OnFinish(FinishSignal payload) {
    // An empty tube can send several lose signals, so only the first finish stops the music and
    // plays its sound.
    if (_finished) return;
    _finished = true;
    SoundHandler::StopMusic();
    SoundHandler::Play(payload.IsWin ? SoundHandler::Win : SoundHandler::Lose, 1, 0);
}

void SoundBoard::OnMoney(OnReceiveMoney) { SoundHandler::Play(SoundHandler::Coins, 1, 0); }

}  // namespace Project::Scripts::Audio
