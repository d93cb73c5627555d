/*
 * Feeds timed script events into an input state that the caller owns, one step at a time. Play
 * installs a callback that passes the session's elapsed time and input to the public Apply, which
 * releases a pending tap and then hands due events to the private Apply. Between steps the player
 * keeps its place in the script, the pending release and the error count; what is held stays in
 * the caller's input.
 */
#include "backends/headless/script_player.h"

#include <string>

#include "platform/log.h"

namespace Headless {
namespace {
// Frame times are floats; an action due exactly at a frame boundary must not
// slip to the next frame through rounding.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

ScriptPlayer::ScriptPlayer(InputScript script, Resolver resolver, Mapping mapping)
    : _script(std::move(script)), _resolver(std::move(resolver)), _mapping(std::move(mapping)) {}

// The mapping keeps a reference to the session, so the session must still exist whenever a
// scripted point is mapped.
ScriptPlayer::ScriptPlayer(InputScript script, const Engine::Session& session)
    : ScriptPlayer(std::move(script), Engine::ElementCentre,
                   [&session](Platform::Vector2 p) { return session.Screen().ToGame(p.x, p.y); }) {}

void ScriptPlayer::Play(Engine::Session& session) {
    // The callback holds this player's address, so the player must stay where it is after this
    // call, not be moved elsewhere.
    session.SetStepInput([this, &session](Engine::InputEvents& input) { Apply(session.Elapsed(), input); });
}

Platform::Vector2 ScriptPlayer::ToPlatform(Platform::Vector2 p) const {
    if (_mapping) return _mapping(p);
    // Read anew for each point, so a changed screen height counts at once: with a height of 480, y
    // 80 becomes 400.
    return {p.x, static_cast<float>(Engine::World::Current().ScreenHeight()) - p.y};
}

bool ScriptPlayer::Apply(const ScriptEvent& event, Engine::InputEvents& input) {
    auto key = static_cast<std::size_t>(event.key);
    switch (event.action) {
        case ScriptAction::Down:
            if (input.pointerWentUp) return false;
            input.pointer = ToPlatform(event.point);
            input.pointerHeld = true;
            input.pointerWentDown = true;
            return true;
        case ScriptAction::Move: input.pointer = ToPlatform(event.point); return true;
        case ScriptAction::Up:
            if (input.pointerWentDown) return false;
            input.pointerHeld = false;
            input.pointerWentUp = true;
            return true;
        case ScriptAction::KeyDown:
            if (input.keysWentUp[key]) return false;
            input.keys[key] = true;
            input.keysWentDown[key] = true;
            return true;
        case ScriptAction::KeyUp:
            // Edges are checked per key, so one key can go down and another up in the same step.
            if (input.keysWentDown[key]) return false;
            input.keys[key] = false;
            input.keysWentUp[key] = true;
            return true;
        case ScriptAction::TapOn: {
            if (input.pointerWentDown || input.pointerWentUp) return false;
            std::optional<Platform::Vector2> point;
            if (_resolver) point = _resolver(event.path);
            if (!point) {
                ++_inputErrors;
                Platform::Log::Error(_script.FileName() + ":" + std::to_string(event.line) +
                                     ": tap-on: no active user-interface element \"" + event.path + "\"" +
                                     (_resolver ? "" : " (nothing can resolve element paths in this run)"));
                return true;
            }
            input.pointer = *point;
            input.pointerHeld = true;
            input.pointerWentDown = true;
            // The release belongs to the next call of the public Apply, which also takes no
            // further events in this one.
            _releaseTap = true;
            return true;
        }
    }
    return true;
}

void ScriptPlayer::Apply(double elapsed, Engine::InputEvents& input) {
    // This sets an edge flag, so the caller has to clear the flags before the call; clearing them
    // afterwards would lose the release.
    if (_releaseTap) {
        _releaseTap = false;
        input.pointerHeld = false;
        input.pointerWentUp = true;
    }
    const auto& events = _script.Events();
    double now = elapsed + kTimeEpsilon;
    // Events that are overdue are caught up in one call, in order, until one has to wait or a tap
    // starts.
    while (_nextEvent < events.size() && events[_nextEvent].time <= now && !_releaseTap) {
        if (!Apply(events[_nextEvent], input)) break;
        ++_nextEvent;
    }
}

}  // namespace Headless
