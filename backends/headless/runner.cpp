/*
 * Steps a world at a fixed frame time and turns a timed script into that world's input. Step
 * clears the one-frame edge flags, releases a pending tap, passes due events to Apply, lets the
 * input source add to the result and then runs the frame. Run wraps Step in the callbacks. Held
 * buttons and the pointer position in _input last from frame to frame; the went-down and went-up
 * flags last for one.
 */
#include "backends/headless/runner.h"

#include <string>

#include "platform/log.h"

namespace Headless {
namespace {
// Frame times are floats; an action due exactly at a frame boundary must not
// slip to the next frame through rounding.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

Runner::Runner() { _world.SetFixedFrameTime(_frameTime); }

// Elapsed multiplies all frames run by the current frame time, so a change in mid-run rescales the
// time already passed: 60 frames at 1/60 count as 1 second, but as 2 after a change to 1/30.
void Runner::SetFrameTime(float seconds) {
    _frameTime = seconds;
    _world.SetFixedFrameTime(seconds);
}

void Runner::SetScript(InputScript script, Resolver resolver) {
    _script = std::move(script);
    _resolver = std::move(resolver);
    _nextEvent = 0;
    _releaseTap = false;
}

long Runner::Run(const Callbacks& callbacks, long maxFrames) {
    bool go = !callbacks.init || callbacks.init(*this);
    long start = _frames;
    // The limit counts the frames of this call only, since start holds the total of earlier calls.
    while (go && (maxFrames < 0 || _frames - start < maxFrames)) {
        Step();
        if (callbacks.frame && !callbacks.frame(*this)) break;
    }
    if (callbacks.shutdown) callbacks.shutdown(*this);
    return _frames - start;
}

// Flips y from the top-left origin to the bottom-left one: on a screen 600 high, 100 becomes 500.
Platform::Vector2 Runner::ToPlatform(Platform::Vector2 p) const {
    return {p.x, static_cast<float>(_world.ScreenHeight()) - p.y};
}

// An action whose opposite edge is already set this frame returns false. Step then keeps the event
// and stops, so later events wait behind it and script order holds.
bool Runner::Apply(const ScriptEvent& event) {
    auto key = static_cast<std::size_t>(event.key);
    switch (event.action) {
        case ScriptAction::Down:
            if (_input.pointerWentUp) return false;
            _input.pointer = ToPlatform(event.point);
            _input.pointerHeld = true;
            _input.pointerWentDown = true;
            return true;
        case ScriptAction::Move:
            _input.pointer = ToPlatform(event.point);
            return true;
        case ScriptAction::Up:
            if (_input.pointerWentDown) return false;
            _input.pointerHeld = false;
            _input.pointerWentUp = true;
            return true;
        case ScriptAction::KeyDown:
            if (_input.keysWentUp[key]) return false;
            _input.keys[key] = true;
            _input.keysWentDown[key] = true;
            return true;
        case ScriptAction::KeyUp:
            if (_input.keysWentDown[key]) return false;
            _input.keys[key] = false;
            _input.keysWentUp[key] = true;
            return true;
        case ScriptAction::TapOn: {
            if (_input.pointerWentDown || _input.pointerWentUp) return false;
            std::optional<Platform::Vector2> point;
            if (_resolver) point = _resolver(event.path);
            if (!point) {
                ++_inputErrors;
                Platform::Log::Error(_script.FileName() + ":" + std::to_string(event.line) +
                                     ": tap-on: no active user-interface element \"" + event.path + "\"" +
                                     (_resolver ? "" : " (nothing can resolve element paths in this run)"));
                // A missing element still uses up the event, so the script goes on instead of
                // retrying the tap in every frame.
                return true;
            }
            _input.pointer = *point;
            _input.pointerHeld = true;
            _input.pointerWentDown = true;
            _releaseTap = true;
            return true;
        }
    }
    return true;
}

void Runner::Step() {
    _input.pointerWentDown = false;
    _input.pointerWentUp = false;
    for (int i = 0; i < static_cast<int>(Platform::Key::Count); ++i) {
        _input.keysWentDown[i] = false;
        _input.keysWentUp[i] = false;
    }
    // The release comes before the due events, so a Down due in this same frame finds
    // pointerWentUp set and waits one more frame.
    if (_releaseTap) {
        _releaseTap = false;
        _input.pointerHeld = false;
        _input.pointerWentUp = true;
    }
    const auto& events = _script.Events();
    double now = Elapsed() + kTimeEpsilon;
    while (_nextEvent < events.size() && events[_nextEvent].time <= now && !_releaseTap) {
        if (!Apply(events[_nextEvent])) break;
        ++_nextEvent;
    }
    if (_source) _source(_input);
    _world.SetInput(_input);
    _world.RunFrame(_frameTime);
    // Counted after the frame, so the first one sees an elapsed time of 0 and events at time 0
    // take part in it.
    ++_frames;
}

}  // namespace Headless
