#pragma once
// The headless frame loop: owns a World and steps it with a fixed frame time,
// feeding it scripted input before each frame.
//
// The loop is callback-driven (init, frame, shutdown) so that a host which
// owns the loop itself, like a browser's animation frame, can call Step()
// once per frame instead of Run().
#include <functional>
#include <optional>
#include <string_view>

#include "backends/headless/input_script.h"
#include "engine/world.h"
#include "platform/math.h"

namespace Headless {

// Plays an input script into the input of the coming frame: the actions that
// are due by the run's elapsed (game) time. The runner uses it, and a host
// that replays a script (the runner's window) sets it as the Session's step
// input. A tap-on presses in one frame and releases in the next.
class ScriptPlayer {
public:
    // The centre of a user-interface element by its object path, in platform
    // pixels (bottom-left origin); nothing when there is no such element.
    using Resolver = std::function<std::optional<Platform::Vector2>(std::string_view path)>;
    // A point of the script (pixels from the top-left, as written) to
    // platform pixels. The default counts the world's screen pixels.
    using Mapping = std::function<Platform::Vector2(Platform::Vector2 topLeftPixels)>;

    ScriptPlayer() = default;
    ScriptPlayer(InputScript script, Resolver resolver = {}, Mapping mapping = {});

    // At the start of a frame (went-down and went-up flags already cleared):
    // the actions due by elapsed seconds go into input.
    void Apply(double elapsed, Engine::InputEvents& input);
    bool Finished() const { return _nextEvent >= _script.Events().size() && !_releaseTap; }
    // Actions that could not be carried out (a tap on a missing element).
    int InputErrorCount() const { return _inputErrors; }
    double Duration() const { return _script.Duration(); }
    bool Empty() const { return _script.Events().empty(); }

private:
    // False when the action has to wait for the next frame, so that a press
    // and a release are never merged into one frame.
    bool Apply(const ScriptEvent& event, Engine::InputEvents& input);
    Platform::Vector2 ToPlatform(Platform::Vector2 topLeftPixels) const;

    InputScript _script;
    Resolver _resolver;
    Mapping _mapping;
    std::size_t _nextEvent = 0;
    bool _releaseTap = false;
    int _inputErrors = 0;
};

class Runner {
public:
    using Resolver = ScriptPlayer::Resolver;

    struct Callbacks {
        // Before the first frame; false ends the run at once (shutdown still runs).
        std::function<bool(Runner&)> init;
        // After each frame; false ends the run.
        std::function<bool(Runner&)> frame;
        std::function<void(Runner&)> shutdown;
    };

    Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    Engine::World& GetWorld() { return _world; }
    void SetFrameTime(float seconds);
    float FrameTime() const { return _frameTime; }
    void SetScreenSize(int width, int height) { _world.SetScreenSize(width, height); }
    void SetScript(InputScript script, Resolver resolver = {});
    // Input of the run's own, such as a bot that plays like a player: called
    // in every frame after the script's actions, it may press, move and
    // release the pointer (and keys) of the coming frame. Went-down and
    // went-up flags are cleared before each frame, as for the script.
    using InputSource = std::function<void(Engine::InputEvents& input)>;
    void SetInputSource(InputSource source) { _source = std::move(source); }

    // Runs init, then frames until maxFrames have run (a negative count: no
    // limit) or a callback asks to stop, then shutdown. Returns the frames run.
    long Run(const Callbacks& callbacks, long maxFrames);

    // One frame: the script's actions that are due go into the world's input,
    // then the world runs a frame.
    void Step();

    long FramesRun() const { return _frames; }
    // Unscaled seconds since the start of the run, at the start of the next frame.
    double Elapsed() const { return static_cast<double>(_frames) * _frameTime; }
    bool ScriptFinished() const { return _player.Finished(); }
    // Script actions that could not be carried out (a tap on a missing element).
    int InputErrorCount() const { return _player.InputErrorCount(); }

private:
    Engine::World _world;
    float _frameTime = 1.0f / 60.0f;
    ScriptPlayer _player;
    InputSource _source;
    Engine::InputEvents _input;
    long _frames = 0;
};

}  // namespace Headless
