#pragma once
// Plays an input script (input_script.h) into the steps of a session.
#include <functional>
#include <optional>
#include <string_view>

#include "backends/headless/input_script.h"
#include "engine/host.h"
#include "platform/math.h"

namespace Headless {

// Plays an input script into the input of the coming step: the actions that
// are due by the run's elapsed (game) time. A host that replays a script sets
// it as the Session's step input (Play below). A tap-on presses in one step
// and releases in the next.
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
    // A script for a session: points are real pixels of its surface, taps
    // find the elements of its world.
    ScriptPlayer(InputScript script, const Engine::Session& session);

    // At the start of a frame (went-down and went-up flags already cleared):
    // the actions due by elapsed seconds go into input.
    void Apply(double elapsed, Engine::InputEvents& input);
    bool Finished() const { return _nextEvent >= _script.Events().size() && !_releaseTap; }
    // Actions that could not be carried out (a tap on a missing element).
    int InputErrorCount() const { return _inputErrors; }
    double Duration() const { return _script.Duration(); }
    bool Empty() const { return _script.Events().empty(); }

    // Makes this player the session's step input: each step takes the
    // actions due by the session's elapsed time. The player must outlive the
    // session's stepping.
    void Play(Engine::Session& session);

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

}  // namespace Headless
