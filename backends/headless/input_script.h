#pragma once
// A scripted input file: one time-stamped action per line.
//
//   # seconds  action    arguments
//   0.5        down      270 800     pixels from the top-left corner
//   0.6        move      300 800
//   0.8        up
//   1.0        key-down  Space       W A S D Space Escape Enter Left Right Up Down
//   1.1        key-up    space       (key names in any case)
//   2.0        tap-on    Canvas/StartButton   a press and release at its centre
//
// Seconds count from the start of the run in unscaled time, never go
// backwards and go up to kLongestScriptSeconds (a day). Blank lines and text from a '#' to the end of the line are
// ignored. Errors name the file and line: `input.txt:7: unknown action "jump"`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace Headless {

inline constexpr double kLongestScriptSeconds = 86400;

enum class ScriptAction : std::uint8_t { Down, Move, Up, KeyDown, KeyUp, TapOn };

struct ScriptEvent {
    double time = 0;
    ScriptAction action = ScriptAction::Move;
    // Pixels from the top-left corner, as written.
    Platform::Vector2 point{0, 0};
    Platform::Key key = Platform::Key::None;
    std::string path;  // tap-on: the element's object path
    int line = 0;
};

class InputScript {
public:
    InputScript() = default;

    // fileName is used in error lines as given.
    static InputScript Parse(std::string_view text, std::string fileName);
    // Reads and parses a file; a file that cannot be read is an error.
    static InputScript Load(const std::string& path);

    bool Ok() const { return _errors.empty(); }
    // "input.txt:7: unknown action \"jump\"", one per bad line.
    const std::vector<std::string>& Errors() const { return _errors; }
    const std::vector<ScriptEvent>& Events() const { return _events; }
    const std::string& FileName() const { return _fileName; }
    // Time of the last action, 0 when there is none.
    double Duration() const { return _events.empty() ? 0.0 : _events.back().time; }

private:
    void Fail(int line, std::string message);

    std::string _fileName;
    std::vector<ScriptEvent> _events;
    std::vector<std::string> _errors;
};

// A key by its name in any case ("space", "Left"); Key::None when unknown.
Platform::Key KeyFromName(std::string_view name);
const char* KeyName(Platform::Key key);

}  // namespace Headless
