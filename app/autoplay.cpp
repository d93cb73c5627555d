#include "app/autoplay.h"

#include <cmath>

#include "gameplay/SwipeController.h"
#include "platform/input.h"
#include "platform/preferences.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/trace.h"

namespace {

using Project::Scripts::Level::LevelController;
using Project::Scripts::Level::LevelSystem;
using Project::Scripts::Lottery::LotteryMechanics;

// A player looks before tapping: frames between a screen showing and a tap,
// and between taps.
constexpr long kLookFrames = 20;
constexpr long kRetapFrames = 60;
// The finish signal comes 1 s (a win) or 1.5 s (a loss) after the finish
// phase; a level without panels is reported after this.
constexpr long kSettleFrames = 150;
// How long a screen may take to offer its next button before the bot gives up.
constexpr long kPatienceFrames = 900;
// Pixels a dragging finger keeps from the edge of the screen.
constexpr float kEdgePixels = 16;

}  // namespace

Autoplay::Autoplay(int levels, ResultSink sink)
    : _levels(levels),
      _sink(std::move(sink)),
      _startAction(Platform::FindAction("StartMenu::OnClick")),
      _replayAction(Platform::FindAction("FinishLevelHandler::OnPressReplay")),
      _nextAction(Platform::FindAction("FinishLevelHandler::OnPressNext")),
      _collectAction(Platform::FindAction("FinishView::OnCollect")) {}

void Autoplay::BeforeFrame(Engine::InputEvents& input) {
    ++_frame;
    if (_releaseNext) {
        _releaseNext = false;
        input.pointer = _tapAt;
        input.pointerHeld = false;
        input.pointerWentUp = true;
        return;
    }
    if (Done()) return Lift(input);

    LevelController* level = _level.Get();
    if (!level) {
        level = Platform::Scenes::FindFirstActive<LevelController>();
        // The boot scene, or the frame between two scenes.
        if (!level) return Lift(input);
        Lift(input);
        BeginLevel(*level);
    }
    LevelSystem phase = level->levelSwitching;
    switch (_stage) {
        case Stage::Starting: return Start(input, phase);
        case Stage::Playing: return Play(input, phase);
        case Stage::Finishing: return Finish(input);
        case Stage::Lottery: return Lottery(input);
        case Stage::Leaving: return Leave(input);
    }
}

void Autoplay::BeginLevel(LevelController& level) {
    _level.Reset(&level);
    _levelNumber = Platform::Preferences::GetInt("TotalFinishedScenes", 1);
    _scene = Platform::Scenes::ActiveIndex();
    _won = false;
    _reported = false;
    _lotteryTaps = 0;
    _lotteryWorld = nullptr;
    _steering.Reset();
    Enter(Stage::Starting);
}

void Autoplay::Enter(Stage stage) {
    _stage = stage;
    _stageSince = _frame;
}

// ---------------------------------------------------------------- stages

void Autoplay::Start(Engine::InputEvents& input, LevelSystem phase) {
    if (phase != LevelSystem::Start) {
        Enter(Stage::Playing);
        return Play(input, phase);
    }
    if (Waited() < kLookFrames || _frame - _lastTap < kRetapFrames) return;
    if (Waited() > kPatienceFrames) {
        _stuck =
            "level " + std::to_string(_levelNumber) + " (build index " + std::to_string(_scene) + ") did not start";
        return;
    }
    // A start screen waits for its button; a level without one starts at any tap.
    if (FindButton(_startAction, false)) {
        if (Platform::Button* start = FindButton(_startAction, true)) Tap(input, Centre(*start));
        return;
    }
    Tap(input, FreeSpot());
}

void Autoplay::Play(Engine::InputEvents& input, LevelSystem phase) {
    if (phase == LevelSystem::FinishWin || phase == LevelSystem::FinishLose) {
        _won = phase == LevelSystem::FinishWin;
        Lift(input);
        Enter(Stage::Finishing);
        return;
    }
    if (phase != LevelSystem::Game) return;
    auto* swipe = Platform::Scenes::FindFirstActive<Project::Scripts::ToothPaste::SwipeController>();
    if (!swipe) return;
    float drag = _steering.PlanDrag(*swipe);
    // A new drag starts where the finger lands, without motion.
    if (!_holding) return Press(input, FreeSpot());
    float x = _finger.x + drag;
    float width = static_cast<float>(Platform::Input::ScreenWidth());
    if (x < kEdgePixels || x > width - kEdgePixels) return Lift(input);
    _finger.x = x;
    input.pointer = _finger;
    input.pointerHeld = true;
}

void Autoplay::Finish(Engine::InputEvents& input) {
    if (_won) {
        LotteryMechanics* lottery = FindLottery();
        if (lottery) {
            for (const auto& tooth : lottery->teethLottery)
                if (tooth.Get() && Tappable(*tooth.Get())) {
                    Enter(Stage::Lottery);
                    return Lottery(input);
                }
        }
        // A win without a lottery to play pays nothing.
        if (Waited() > (lottery ? kPatienceFrames : kSettleFrames)) {
            Report(0);
            Enter(Stage::Leaving);
        }
        return;
    }
    // A loss is settled when the lose panel offers its button.
    if (WayOn() || Waited() > kSettleFrames * 2) {
        Report(0);
        Enter(Stage::Leaving);
    }
}

void Autoplay::Lottery(Engine::InputEvents& input) {
    LotteryMechanics* lottery = FindLottery();
    if (!lottery) {
        Report(0);
        return Enter(Stage::Leaving);
    }
    if (_lotteryTaps < LotteryMechanics::TapsToPay) {
        if (_frame - _lastTap < kLookFrames) return;
        _candidates.clear();
        for (const auto& tooth : lottery->teethLottery)
            if (tooth.Get() && Tappable(*tooth.Get())) _candidates.push_back(tooth.Get());
        if (_candidates.empty()) {
            // Fewer tooth buttons than taps: the lottery cannot be finished.
            if (Waited() > kPatienceFrames) {
                Report(lottery->finalScore);
                Enter(Stage::Leaving);
            }
            return;
        }
        // splitmix64
        std::uint64_t z = (_pickState += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        auto pick = static_cast<int>(z % _candidates.size());
        if (Tap(input, Centre(*_candidates[static_cast<std::size_t>(pick)]))) ++_lotteryTaps;
        return;
    }
    // The payout is out once the collect button shows (the third tap's press
    // ran in the last frame).
    Platform::Button* collect = lottery->collectMoney.Get();
    if ((collect && collect->GetGameObject().ActiveInHierarchy()) || _frame - _lastTap > kPatienceFrames) {
        Report(lottery->finalScore);
        Enter(Stage::Leaving);
    }
}

void Autoplay::Leave(Engine::InputEvents& input) {
    // Between taps, and before patience runs out, the bot waits whether or
    // not a way on shows: no need to look for one.
    if (_frame - _lastTap < kRetapFrames && Waited() <= kPatienceFrames) return;
    if (Platform::Button* way = WayOn()) {
        if (_frame - _lastTap >= kRetapFrames) Tap(input, Centre(*way));
        return;
    }
    if (Waited() > kPatienceFrames)
        _stuck = std::string("level ") + std::to_string(_levelNumber) + " (build index " + std::to_string(_scene) +
                 ") offers no way on after the " + (_won ? "win" : "loss");
}

void Autoplay::Report(int payout) {
    if (_reported) return;
    _reported = true;
    LevelResult r;
    r.level = _levelNumber;
    r.scene = _scene;
    r.win = _won;
    r.payout = payout;
    r.balance = Platform::Preferences::GetInt("PlayerMoney", 0);
    _counters.clear();
    Platform::Scenes::FindAll(_counters, true);
    if (!_counters.empty()) {
        r.cleaned = _counters.front()->teethCleaned;
        r.dirty = _counters.front()->teethRemains;
    }
    Platform::Trace::Emit("level_result", [&](Platform::Trace::Writer& w) {
        w.Field("level", r.level);
        w.Field("scene", r.scene);
        w.Field("win", r.win);
        w.Field("cleaned", r.cleaned);
        w.Field("dirty", r.dirty);
        w.Field("payout", r.payout);
        w.Field("balance", r.balance);
    });
    ++_results;
    if (_sink) _sink(r);
}

// ---------------------------------------------------------------- pointer

bool Autoplay::Tap(Engine::InputEvents& input, Platform::Vector2 at) {
    if (_holding) {
        Lift(input);
        return false;
    }
    input.pointer = at;
    input.pointerHeld = true;
    input.pointerWentDown = true;
    _tapAt = at;
    _releaseNext = true;
    _lastTap = _frame;
    return true;
}

void Autoplay::Press(Engine::InputEvents& input, Platform::Vector2 at) {
    input.pointer = at;
    input.pointerHeld = true;
    input.pointerWentDown = true;
    _holding = true;
    _finger = at;
}

void Autoplay::Lift(Engine::InputEvents& input) {
    if (!_holding && !input.pointerHeld) return;
    input.pointerHeld = false;
    input.pointerWentUp = true;
    _holding = false;
}

// ---------------------------------------------------------------- queries

Platform::Button* Autoplay::FindButton(const Platform::ActionInfo* action, bool tappableOnly) {
    if (!action) return nullptr;
    _buttons.clear();
    Platform::Scenes::FindAll(_buttons, !tappableOnly);
    for (Platform::Button* button : _buttons)
        for (const Platform::Callback& callback : button->onClick)
            if (callback.Action() == action && (!tappableOnly || Tappable(*button))) return button;
    return nullptr;
}

// The button that leads on from a finished level: after a win the lottery's
// collect button or a next-level button, after a loss a replay button; the
// panels' own collect buttons serve either way (only the shown panel's can be
// tapped).
Platform::Button* Autoplay::WayOn() {
    if (_won) {
        if (LotteryMechanics* lottery = FindLottery())
            if (Platform::Button* collect = lottery->collectMoney.Get(); collect && Tappable(*collect)) return collect;
        if (Platform::Button* next = FindButton(_nextAction, true)) return next;
    } else if (Platform::Button* replay = FindButton(_replayAction, true)) {
        return replay;
    }
    return FindButton(_collectAction, true);
}

// Looked up again only when the scene's structure changed: until then the
// scene holds the same components in the same order.
LotteryMechanics* Autoplay::FindLottery() {
    const Engine::World& world = Engine::World::Current();
    if (_lotteryWorld != &world || _lotteryStructure != world.StructureVersion()) {
        _lotteryWorld = &world;
        _lotteryStructure = world.StructureVersion();
        _lotteries.clear();
        Platform::Scenes::FindAll(_lotteries, true);
    }
    return _lotteries.empty() ? nullptr : _lotteries.front();
}

// Shown, usable, and the top-most button at its centre, so a tap there
// reaches it.
bool Autoplay::Tappable(const Platform::Button& button) {
    if (!button.IsActiveAndEnabled() || !button.interactable) return false;
    if (!button.GetGameObject().GetComponent<Platform::RectTransform>()) return false;
    return Platform::EventSystem::ButtonAt(Centre(button)) == &button;
}

Platform::Vector2 Autoplay::FreeSpot() {
    float w = static_cast<float>(Platform::Input::ScreenWidth());
    float h = static_cast<float>(Platform::Input::ScreenHeight());
    // Low in the middle, where a thumb rests; higher up if a button is there.
    for (float share : {0.25f, 0.15f, 0.4f, 0.55f, 0.7f}) {
        Platform::Vector2 spot{w * 0.5f, h * share};
        if (!Platform::EventSystem::ButtonAt(spot)) return spot;
    }
    return {w * 0.5f, h * 0.25f};
}

Platform::Vector2 Autoplay::Centre(const Platform::Button& button) {
    auto* rect = button.GetGameObject().GetComponent<Platform::RectTransform>();
    return rect ? rect->ScreenRectangle().Center() : Platform::Vector2{0, 0};
}
