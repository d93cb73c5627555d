#pragma once
// The runner's --autoplay bot: plays levels the way a player would, with the
// pointer alone, and reports the result of each level.
//
// Before every frame it looks at the scene as the last frame left it, through
// the queries any game code may use (objects and components of the scene and
// their public fields, the preferences store, the user-interface raycast),
// and writes the pointer of the coming frame into the runner's input. A tap is
// a press in one frame and the release in the next at the centre of a button,
// through the ordinary pointer path. Buttons are told apart by the actions
// their onClick lists are bound to, the way a player reads their labels.
//
// One level:
//   start  tap the button bound to StartMenu::OnClick once it shows; a level
//          without one gets a tap anywhere (the stand-in start screen);
//   play   hold the pointer and drag it (AutoplaySteering); a finger that
//          reaches the edge of the screen is lifted and put down again;
//   win    tap three of the lottery's tooth buttons, chosen by the bot's own
//          generator seeded from the run's seed, report, then tap collect;
//   loss   report once the lose panel's button shows, then tap it (replay).
// Without a lottery or a panel to wait for, the result is reported once the
// finish has settled. A level that offers no way on ends the run.
//
// A result carries the player's level number ("TotalFinishedScenes" at the
// level's start), the build index, the teeth cleaned and dirty (TeethCounter),
// the lottery payout (0 after a loss) and the balance ("PlayerMoney") after
// it. Each is emitted as the trace event "level_result" and handed to the
// sink.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/autoplay_steering.h"
#include "engine/world.h"
#include "gameplay/LevelController.h"
#include "gameplay/LotteryMechanics.h"
#include "gameplay/TeethCounter.h"
#include "platform/ui.h"

class Autoplay {
public:
    struct LevelResult {
        int level = 1;
        int scene = 0;
        bool win = false;
        int cleaned = 0;
        int dirty = 0;
        int payout = 0;
        int balance = 0;
    };
    using ResultSink = std::function<void(const LevelResult&)>;

    Autoplay(int levels, ResultSink sink);

    // How well it steers, 0 to 1 (AutoplaySteering); 1 unless set. The seed
    // drives the steering's wobble.
    void SetSkill(float skill, std::uint64_t seed) { _steering.SetSkill(skill, seed); }
    // The seed of the bot's lottery picks, drawn from a generator of its own:
    // a player's choice of tooth takes nothing from the game's random source,
    // so a recording of the run, which holds the taps alone, replays it.
    void SetSeed(std::uint64_t seed) { _pickState = seed ^ 0xbb67ae8584caa73bull; }

    // Writes the pointer of the coming frame; call it before each frame.
    void BeforeFrame(Engine::InputEvents& input);

    // Every level asked for is reported, or the bot can go no further.
    bool Done() const { return _results >= _levels || !_stuck.empty(); }
    int LevelsReported() const { return _results; }
    // Why the bot stopped early; empty while it can go on.
    const std::string& Stuck() const { return _stuck; }

private:
    enum class Stage { Starting, Playing, Finishing, Lottery, Leaving };

    void BeginLevel(Project::Scripts::Level::LevelController& level);
    void Start(Engine::InputEvents& input, Project::Scripts::Level::LevelSystem phase);
    void Play(Engine::InputEvents& input, Project::Scripts::Level::LevelSystem phase);
    void Finish(Engine::InputEvents& input);
    void Lottery(Engine::InputEvents& input);
    void Leave(Engine::InputEvents& input);
    void Report(int payout);
    void Enter(Stage stage);
    long Waited() const { return _frame - _stageSince; }

    // Pointer actions. Tap is false (and lifts a held pointer first) when it
    // has to wait for a later frame.
    bool Tap(Engine::InputEvents& input, Platform::Vector2 at);
    void Press(Engine::InputEvents& input, Platform::Vector2 at);
    void Lift(Engine::InputEvents& input);

    // Scene queries.
    Platform::Button* FindButton(const Platform::ActionInfo* action, bool tappableOnly);
    Platform::Button* WayOn();
    Project::Scripts::Lottery::LotteryMechanics* FindLottery();
    bool Tappable(const Platform::Button& button);
    // A point of the screen with no button under it.
    Platform::Vector2 FreeSpot();
    static Platform::Vector2 Centre(const Platform::Button& button);

    int _levels;
    ResultSink _sink;
    int _results = 0;
    std::string _stuck;

    // Actions that name the buttons of the screens; null when not registered.
    const Platform::ActionInfo* _startAction;
    const Platform::ActionInfo* _replayAction;
    const Platform::ActionInfo* _nextAction;
    const Platform::ActionInfo* _collectAction;

    Platform::Ref<Project::Scripts::Level::LevelController> _level;
    int _levelNumber = 1;
    int _scene = 0;
    bool _won = false;
    bool _reported = false;
    Stage _stage = Stage::Starting;
    long _frame = 0;
    long _stageSince = 0;
    long _lastTap = -1000;
    int _lotteryTaps = 0;
    std::uint64_t _pickState = 0;

    bool _releaseNext = false;
    Platform::Vector2 _tapAt{0, 0};
    bool _holding = false;
    Platform::Vector2 _finger{0, 0};
    AutoplaySteering _steering;

    // Reused query buffers, so a frame of play does not touch the heap.
    std::vector<Platform::Button*> _buttons;
    std::vector<Platform::Button*> _candidates;
    std::vector<Project::Scripts::Lottery::LotteryMechanics*> _lotteries;
    const Engine::World* _lotteryWorld = nullptr;
    std::uint64_t _lotteryStructure = 0;
    std::vector<Project::Scripts::Teeth::TeethCounter*> _counters;
};
