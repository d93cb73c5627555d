#pragma once
// The seam between the game and whatever runs it (a host), and the one
// start-up and frame routine that every host shares.
//
// A host is the command-line runner, the desktop window, the browser page, or
// tomorrow a phone's native shell. It provides only what differs between
// them, through the Host interface below, and nothing else:
//   - storage: where the preferences and the event log live (Storage);
//   - sound: the output the sounds play on (OpenAudio, or later
//     Session::SetAudioOutput when the device comes after the start);
//   - drawing: presenting a frame of the world on its surface (Present);
//   - the address opener, haptic pulses and the log and trace sinks
//     (Services: the session installs them and takes them down again);
// and it feeds a Session with:
//   - the clock: Session::Frame(now) once per displayed frame, now in seconds
//     of any steady clock;
//   - input: pointer and key events in the host's own pixels
//     (Session::PointerDown ... Key), all of which pass Session::Input(), the
//     one queue a recorder can watch;
//   - its surface size (Session::SetSurface) and whether the player is there
//     (Session::Leave / Session::Return).
// The Session does everything else, once for every host: it installs the
// host's services, registers the game's kinds, opens the storage, seeds the
// random source, loads the content and checks its build list, loads the
// sounds, writes the trace's "run" event and makes the first load (Play),
// then runs the fixed simulation step, input timing, the reference screen,
// pausing on leaving, and finds where an element of the user interface is.
//
// backends/template/template_host.h is the host a new platform copies;
// backends/headless (Headless::NullHost) is the host with nothing at all,
// which the command-line runner, the tests and the benchmarks run on.
//
// Fixed step. The game advances in steps of kStepSeconds (1/60 s) whatever
// the display's rate: Frame(now) runs as many steps as the real time since
// the previous frame covers (the remainder carries to the next frame), at
// most kMostStepsPerFrame, and drops what is beyond, so a stall (a hidden
// tab, a slow phone, a debugger) costs at most kMostStepsPerFrame steps of
// game time and never a spiral of catching up. Then the world is presented
// once. The same input therefore gives the same play at 30, 60 or 144 Hz.
//
// Reference screen. The game sees a screen kReferenceWidth (540) pixels wide
// whatever the real one is: its height follows the real screen's shape (a
// 390x844 phone is 540x1169 to the game, 1440x3200 is 540x1200). Pointer
// positions, Platform::Input::Screen*, the user-interface layout and every
// rectangle the game reads count these pixels, so a swipe across the same
// share of the screen moves the steered object the same distance on every phone. Only
// the host's surface (the framebuffer) counts real pixels; the renderer maps
// one to the other.
//
// Play area. A surface wider than kWidestPlayAspect (3:4, a tablet held
// upright) is not all game: the game's screen is the tallest column of that
// shape in its middle (1920x1080 plays in 810x1080 and is 540x720 to the
// game), and the renderer fills the bands beside it with a backdrop. A
// landscape window or laptop browser so plays as a phone does, and the
// interface, laid out for a portrait screen, never lies across the track.
// Presses on the bands reach the game outside its screen (x below 0 or past
// its width), where nothing is.
//
// Pause. When the player leaves (the page is hidden or loses focus, the
// window is minimised or loses focus) the host calls Leave(): the game stops
// stepping, a held pointer and held keys are released (the game sees the
// release on its next step), and a "tap to continue" overlay is shown. The
// player's next press or key press, after Return() or not, resumes: that tap
// (and its release) is taken by the overlay, never by the game. Input queued
// before leaving stays queued, the time away is not owed to the game (no
// jump), and game-side services hear about both edges through
// Platform::Application (platform/application.h); the sound goes quiet
// (Engine::SetAudioAway) for as long as the pause lasts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/browser.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/replay.h"
#include "engine/replay_store.h"
#include "engine/state.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "platform/input.h"
#include "platform/math.h"

namespace Platform {
class Text;
}  // namespace Platform

namespace Engine {

class JsonContent;

// One simulation step, in seconds of game time (unscaled).
inline constexpr float kStepSeconds = 1.0f / 60.0f;
// Steps a displayed frame may run at most: 4 steps is 1/15 s, so a stall of
// any length advances the game by at most 1/15 s.
inline constexpr int kMostStepsPerFrame = 4;
// Width of the screen the game sees, in its pixels (see above).
inline constexpr int kReferenceWidth = 540;
// The widest shape (width / height) of the game's screen (see above).
inline constexpr float kWidestPlayAspect = 0.75f;

// The accumulator of real time into fixed steps.
class StepClock {
public:
    // Adds the real seconds since the previous call (negative or non-finite
    // counts as none) and returns the steps now due, at most
    // kMostStepsPerFrame; real time beyond that is dropped.
    int Advance(double realSeconds);
    // Forgets the time owed (after a pause: the time away is not owed).
    void Reset() { _owed = 0; }
    double Owed() const { return _owed; }

private:
    double _owed = 0;
};

// The host's surface in real pixels and the reference screen the game sees.
class ScreenScale {
public:
    ScreenScale() = default;
    // A surface of width x height real pixels (at least 1x1), its play area no
    // wider than widestAspect (0: the whole surface, whatever its shape).
    ScreenScale(int width, int height, float widestAspect = kWidestPlayAspect);

    int SurfaceWidth() const { return _width; }
    int SurfaceHeight() const { return _height; }
    // The part of the surface the game's screen covers, in real pixels from
    // the bottom-left corner.
    World::PlayArea Play() const { return _play; }
    // The screen of the game: kReferenceWidth wide, the height in proportion.
    int GameWidth() const { return kReferenceWidth; }
    int GameHeight() const { return _gameHeight; }
    // Game pixels per real pixel.
    float Scale() const { return _scale; }

    // A real pixel position counted from the top-left corner, to game pixels
    // counted from the bottom-left (as Platform::Input reports them).
    Platform::Vector2 ToGame(float x, float yFromTop) const;
    // The other way: a game position to real pixels from the top-left.
    Platform::Vector2 ToSurface(Platform::Vector2 game) const;

private:
    int _width = kReferenceWidth, _height = 960, _gameHeight = 960;
    World::PlayArea _play{0, 0, kReferenceWidth, 960};
    float _scale = 1.0f;
};

// Pointer and key events of a host between steps, in order. Each step takes
// what is due: a press and a release (of the pointer or of one key) never
// land in the same step, so the game sees both; what has to wait stays for
// the next step. Several moves in a row keep only the last. The storage is
// reused: pushing and applying do not allocate once warm.
class HostInput {
public:
    enum class Kind : std::uint8_t { Down, Move, Up, KeyDown, KeyUp };

    HostInput();
    // point: game pixels, bottom-left origin (ScreenScale::ToGame).
    void Push(Kind kind, Platform::Vector2 point = {0, 0}, Platform::Key key = Platform::Key::None);
    // Moves what is due into the coming step's input.
    void Apply(InputEvents& input);
    std::size_t Pending() const { return _events.size() - _next; }
    // Whether the pointer (a key) is down once everything queued has been applied.
    bool PointerWillBeHeld() const { return _held; }
    bool KeyWillBeHeld(Platform::Key key) const;
    // Where the pointer was last seen (game pixels).
    Platform::Vector2 LastPoint() const { return _last; }
    // Presses received so far.
    int Presses() const { return _presses; }

private:
    struct Event {
        Kind kind;
        Platform::Vector2 point;
        Platform::Key key;
    };
    std::vector<Event> _events;
    std::size_t _next = 0;
    bool _held = false;
    bool _keys[static_cast<int>(Platform::Key::Count)] = {};
    Platform::Vector2 _last{0, 0};
    int _presses = 0;
};

// The centre of an active user-interface element by its object path (as the
// runner's tap-on and the browser's test hook name it), in game pixels from
// the bottom-left; nothing when there is no such element shown.
std::optional<Platform::Vector2> ElementCentre(std::string_view path);

// Where a host keeps the game's files; an empty path keeps the preferences in
// memory for the run, or writes no event log.
struct StoragePlaces {
    std::string preferences;
    std::string eventLog;
};

// The services a host lends the engine for as long as a session lives. An
// empty one leaves what is there: lines on stderr, no trace, addresses only
// logged (RecordUrl), pulses only counted and traced.
struct HostServices {
    LogSink log;
    TraceSink trace;
    UrlOpener openUrl;
    HapticPlayer haptics;
};

// Installs a host's services while alive and puts the previous ones back
// afterwards. The session holds one; a host's tool that runs no session (the
// runner's --check-content) may hold one of its own.
class ServicesScope {
public:
    explicit ServicesScope(HostServices services);
    ~ServicesScope();
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

private:
    HostServices _previous;
    bool _log = false, _trace = false, _openUrl = false, _haptics = false;
};

// What a host provides (see the top of this file). Every method has a
// default that provides nothing: a host of only defaults is the null host.
class Host {
public:
    virtual ~Host() = default;
    // Its services, asked for once as the session is made.
    virtual HostServices Services() { return {}; }
    // Where the preferences and the event log go. False with a message when
    // the run should not go on; the default keeps preferences in memory.
    virtual bool Storage(StoragePlaces& places, std::string& error) { return true; }
    // Told whether the preferences file could be used (false: it existed and
    // was damaged, and has been moved aside) once the session opened it.
    virtual void StorageOpened(bool usable) {}
    // The output the sounds play on, owned by the host and alive longer than
    // the session, with how its samples are made; null plays nothing (the
    // requests are still traced). Asked once, after the content loaded.
    virtual AudioOutput* OpenAudio(SoundMaking& making) { return nullptr; }
    // Draws the world on the surface (width x height real pixels) and shows
    // it. The default draws nothing (headless).
    virtual void Present(World& world, int width, int height) {}
    // After each displayed frame (a browser mirrors the preferences here).
    virtual void AfterFrame() {}
    // The folder where finished level runs are kept (engine/replay_store.h);
    // empty, the default: none are kept.
    virtual std::string ReplayFolder() { return {}; }
    // Files of that folder were written or removed (a browser mirrors them).
    virtual void ReplaysChanged(const Replay::Store::Changes& changes) {}
    // Whether the host can share a run as a link (platform/replays.h), and
    // sharing one: the run so far in its recording's bytes.
    virtual bool CanShareRuns() { return false; }
    virtual void ShareRun(const std::string& bytes, const Replay::Recording& run) {}
};

struct StartOptions {
    std::string contentDir;
    // Registers every kind the content may name (the game's bundle provides
    // it, the hosts' entry points pass it in).
    void (*registerKinds)() = nullptr;
    // The seed of the one random source; none: a random seed.
    std::optional<std::uint64_t> seed;
    // How the game tells a level run's result, asked when the run ends while
    // its scene is still loaded (run: the recording so far, with the saved
    // values it started from). None: runs are recorded without one.
    Replay::Result (*runResult)(const Replay::Recording& run) = nullptr;
    // False: Start leaves the sounds' definitions unread, for a host that
    // opens its output after the first frames and loads them then
    // (Engine::LoadSounds) so that they do not hold up the first frame.
    bool loadSounds = true;
};

// One run of the game on a host. Not copyable; one at a time (the world it
// owns is the current one while it lives).
class Session {
public:
    using StepInput = std::function<void(InputEvents& input)>;
    using StepCheck = std::function<bool()>;

    explicit Session(Host& host);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Registration, storage, seed, content and its build-list check, the
    // host's sound output and the sounds. False with a message naming what is
    // wrong (the folder, "no usable build list"); the errors in the content
    // have been logged naming file and place. Play comes next.
    bool Start(const StartOptions& options, std::string& error);
    // Why Start failed: the host's storage (a usage error for a runner) or
    // the content.
    bool StorageFailed() const { return _storageFailed; }
    // Writes the trace's "run" event (the seed, the first scene, the step
    // limit, the surface) and loads build index `scene` at the first step.
    void Play(int scene);
    // An output that comes after the start (a page makes its audio once it
    // has drawn): it gets every sound loaded. Null takes the output away.
    void SetAudioOutput(AudioOutput* output, SoundMaking making);
    // The content's fingerprint that recordings carry, worked out the first
    // time it is needed (a level's recording, a replay's check) by reading
    // every content file. A host that wants it off its first frame asks for it
    // in a quiet moment before the first level.
    std::uint64_t ContentHash();

    World& GetWorld() { return *_world; }
    JsonContent* Content() { return _content.get(); }
    std::uint64_t Seed() const { return _seed; }

    // --- what the host feeds in ---
    // The surface in real pixels; the game's screen follows (reference width).
    void SetSurface(int width, int height);
    const ScreenScale& Screen() const { return _screen; }
    // The widest play area (kWidestPlayAspect; 0 for the whole surface, as a
    // picture of the whole track from above wants).
    void SetWidestAspect(float aspect);
    // The edges of the surface that a notch or a system bar cover, in real
    // pixels; the world gets them in the game's pixels.
    void SetSafeAreaInsets(World::Insets surfacePixels);
    // Pointer events at real pixels from the surface's top-left corner, and
    // keys. While paused a press or key press resumes instead.
    void PointerDown(float x, float y);
    void PointerMove(float x, float y);
    void PointerUp(float x, float y);
    void Key(Platform::Key key, bool down);
    HostInput& Input() { return _input; }

    // The player left: stop stepping, release what is held, show the overlay.
    void Leave();
    // The player is back; the overlay waits for a tap unless resuming needs
    // none (SetTapToContinue(false), for a run that plays itself).
    void Return();
    bool Paused() const { return _paused; }
    // Steps of the count-in left before a level resumed in play goes on
    // (kCountInSteps after the tap that continues; 0 when none is running).
    int CountingIn() const { return _countIn; }
    static constexpr int kCountInSteps = 60;
    void SetTapToContinue(bool needed) { _tapToContinue = needed; }

    // --- stepping ---
    // Input of the run's own (a script, a bot) applied in every step after the
    // host's events.
    void SetStepInput(StepInput input) { _stepInput = std::move(input); }
    // Called after every step; false ends the run (Running() turns false).
    void SetStepCheck(StepCheck check) { _stepCheck = std::move(check); }
    // Steps stop after this many in all (negative: no limit).
    void SetStepLimit(long steps) { _stepLimit = steps; }
    bool Running() const { return _running; }

    // One displayed frame at now (seconds of a steady clock): the steps due
    // (none while paused), then Present and AfterFrame. Returns the steps run.
    int Frame(double now);
    // Advances exactly `steps` steps now, whatever the clock (a test hook, and
    // the headless runner's loop); presents nothing. Returns the steps run
    // (fewer when the run ended or it is paused).
    int Advance(int steps);
    // When true, Frame runs no steps: only Advance moves the game (a test
    // pins the clock so its timing does not depend on the machine's speed).
    void PinClock(bool pinned) { _pinned = pinned; }
    bool ClockPinned() const { return _pinned; }

    long Steps() const { return _steps; }
    // Unscaled game seconds at the start of the next step (as input files
    // count them).
    double Elapsed() const { return static_cast<double>(_steps) * kStepSeconds; }
    long FramesShown() const { return _frames; }

    // --- recording and replay ---
    // Every run of a level of the build list is recorded from the step that
    // loads it to the step that loads the next scene (or Shutdown), and kept
    // in the host's ReplayFolder. The pointer reaches the game on the
    // recording's quarter-pixel grid (Replay::Quantise) on every host.
    // The run being recorded (empty steps when none is).
    const Replay::Recording& Recording() const { return _recording; }
    // The last run recorded and finished, and its bytes.
    const std::string& LastRecording() const { return _lastRecording; }
    // The run being played, as a recording that ends now (its last check
    // and result as they stand), or the last finished one when no level is
    // being played.
    std::string RunSoFar();

    // Plays a recording instead of the host's input, after Start: the saved
    // values, random state and screen it starts from are put in place (in
    // memory only: nothing is saved while it plays) and its level loads.
    // False with a message when it cannot be played here (a scene this
    // content does not have).
    bool StartReplay(Replay::Recording recording, std::string& error);
    bool Replaying() const { return _replaying; }
    // The replay played to its end with every check matched, or stopped:
    // ReplayError then says at which step and what differed.
    bool ReplayDone() const { return _replayDone; }
    const std::string& ReplayError() const { return _replayError; }
    const Replay::Result& ReplayResult() const { return _replayResult; }
    long ReplayStep() const { return static_cast<long>(_replayStep); }
    int ReplayChecksMatched() const { return _checksMatched; }
    // After a replay: the host's own storage again, and the replayed level
    // loads to be played.
    bool PlayReplayedLevel(std::string& error);
    // With offer on, a replay that ends (or stops) does not end the run: an
    // overlay says how it went and the next press plays the level
    // (PlayReplayedLevel). Off, the default, the run ends with the replay.
    void SetOfferLevelAfterReplay(bool offer) { _offerLevel = offer; }
    bool OfferingLevel() const { return _offering; }
    // Unloads the scene (its OnDestroy hooks run); also done by the destructor.
    void Shutdown();

private:
    // The host's storage opened: its preferences file and event log.
    bool OpenStorage(std::string& error);
    void Step();
    void BeginRecording(int scene);
    void EndRecording();
    void CheckReplay(const Replay::Check& recorded, const Replay::Check& now);
    void EndReplay();
    void ReplayOver();
    void LoadBestTrack(int scene);
    void KeepTrack(Replay::Store::Changes& changes);
    Platform::GameObject& MakeOverlay(const char* name, bool shade);
    void AddLabel(Platform::GameObject& root, std::string_view text, float fontSize, float bottom, float top);
    void ShowOverlay();
    void HideOverlay();
    bool Resume();
    void StartCountIn();
    void CountInStep();

    Host& _host;
    // First made and last gone: everything below lives in it.
    State _state;
    ServicesScope _services;
    std::unique_ptr<World> _world;
    std::unique_ptr<JsonContent> _content;
    ScreenScale _screen;
    float _widestAspect = kWidestPlayAspect;
    World::Insets _insets;
    HostInput _input;
    InputEvents _events;
    StepClock _clock;
    StepInput _stepInput;
    StepCheck _stepCheck;
    std::uint64_t _seed = 0;
    std::optional<double> _lastNow;
    long _steps = 0, _frames = 0, _stepLimit = -1;
    bool _running = true, _paused = false, _tapToContinue = true, _pinned = false;
    // The press that resumed is the overlay's: its release is not the game's.
    bool _swallowUp = false;
    Platform::Key _swallowKey = Platform::Key::None;
    Platform::GameObject* _overlay = nullptr;
    int _countIn = 0;
    Platform::Text* _countText = nullptr;
    bool _shutDown = false;

    StartOptions _options;
    std::optional<std::uint64_t> _contentHash;
    std::string _buildName;
    Replay::Recording _recording;
    bool _recordingOn = false;
    std::string _lastRecording;
    Replay::Recording _replay;
    bool _replaying = false, _replayDone = false;
    std::size_t _replayStep = 0;
    int _checksMatched = 0;
    std::string _replayError;
    Replay::Result _replayResult;
    bool _offerLevel = false, _offering = false;
    Platform::GameObject* _offer = nullptr;
    bool _storageFailed = false;
    AudioOutput* _audio = nullptr;
};

}  // namespace Engine
