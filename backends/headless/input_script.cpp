/*
 * Turns the text of an input script into a list of checked, time-ordered events. Load reads the
 * whole file and passes it to Parse, which takes each line apart word by word and checks it
 * against the pointer and key state left by the lines accepted so far. A bad line adds an error
 * and is dropped while parsing goes on, so one pass can report many mistakes. The result can
 * therefore hold both events and errors, and Ok tells whether the list is complete.
 */
#include "backends/headless/input_script.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Headless {
namespace {

// Past this many, further bad lines are summed up in one line.
constexpr std::size_t kMaxErrors = 50;
// A script is a few lines; this keeps a wrong path (a device, a log) from
// being read for ever.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Read both ways, by KeyFromName and KeyName. The size has to match the entries: a spare slot
// would hold a null name, which the comparison in KeyFromName can't take. The unknown-key message
// in Parse spells out the same names and has to be kept in step.
constexpr std::array<std::pair<Platform::Key, const char*>, 11> kKeys{{
    {Platform::Key::W, "W"},
    {Platform::Key::A, "A"},
    {Platform::Key::S, "S"},
    {Platform::Key::D, "D"},
    {Platform::Key::Space, "Space"},
    {Platform::Key::Escape, "Escape"},
    {Platform::Key::Enter, "Enter"},
    {Platform::Key::Left, "Left"},
    {Platform::Key::Right, "Right"},
    {Platform::Key::Up, "Up"},
    {Platform::Key::Down, "Down"},
}};

// Folds ASCII letters only, so the result doesn't depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// '\r' counts as space, so files with CRLF line ends parse the same. '\n' is left out because
// Parse has already split on it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The line without its comment: '#' at the start of a word begins one.
std::string_view StripComment(std::string_view line) {
    // "0.8 up # release" is cut before the '#', while "Canvas/Item#2" stays whole because its '#'
    // follows a letter.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) return line.substr(0, i);
    return line;
}

// Splits off the next whitespace-separated word.
std::string_view NextWord(std::string_view& rest) {
    // Leaves rest trimmed at both ends, which Parse relies on when it tests for leftover words and
    // takes a tap-on path. When nothing is left, the word is empty.
    rest = Trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    rest = Trim(rest.substr(end));
    return word;
}

// The whole word has to be a number: "0.5s" fails because parsing stops at the 's'. from_chars
// ignores the locale and accepts "inf" and "nan", which the isfinite test then turns away.
bool ParseNumber(std::string_view word, double& out) {
    if (word.empty()) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// Keeps error lines printable whatever bytes the file holds.
std::string Quoted(std::string_view word) {
    // Only the first 40 bytes are shown, then "..."; control bytes become '?', and bytes from 0x80
    // up pass unchanged.
    constexpr std::size_t kMax = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < word.size() && i < kMax; ++i) {
        auto c = static_cast<unsigned char>(word[i]);
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (word.size() > kMax) out += "...";
    return out + "\"";
}

struct Action {
    const char* name;
    ScriptAction action;
};
// Matched exactly, so unlike key names these have to be in lower case.
constexpr std::array<Action, 6> kActions{{
    {"down", ScriptAction::Down},
    {"move", ScriptAction::Move},
    {"up", ScriptAction::Up},
    {"key-down", ScriptAction::KeyDown},
    {"key-up", ScriptAction::KeyUp},
    {"tap-on", ScriptAction::TapOn},
}};

}  // namespace

Platform::Key KeyFromName(std::string_view name) {
    for (const auto& [key, keyName] : kKeys)
        if (EqualsIgnoringCase(name, keyName)) return key;
    return Platform::Key::None;
}

const char* KeyName(Platform::Key key) {
    for (const auto& [k, keyName] : kKeys)
        if (k == key) return keyName;
    return "None";
}

// After 50 messages the next failure adds the closing line. The list then holds 51 entries, which
// matches neither branch, so it stops growing.
void InputScript::Fail(int line, std::string message) {
    if (_errors.size() < kMaxErrors) {
        _errors.push_back(_fileName + ":" + std::to_string(line) + ": " + message);
    } else if (_errors.size() == kMaxErrors) {
        _errors.push_back(_fileName + ": too many errors, the rest are not shown");
    }
}

// Works on views into text, which has to live only until the call returns, since events and
// messages keep their own copies.
InputScript InputScript::Parse(std::string_view text, std::string fileName) {
    InputScript script;
    script._fileName = std::move(fileName);
    // What the actions so far leave held, to catch a release without a press.
    bool pointerDown = false;
    int pointerDownLine = 0;
    // Indexed by the key's numeric value, so Key::Count has to stay above each key in the table.
    std::array<bool, static_cast<std::size_t>(Platform::Key::Count)> keyHeld{};
    double lastTime = 0;

    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t newline = text.find('\n');
        // Without a newline the position is npos and substr takes all that is left, so a last line
        // without a line end is read too.
        std::string_view rest = StripComment(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (Trim(rest).empty()) continue;

        ScriptEvent event;
        event.line = lineNumber;
        std::string_view timeWord = NextWord(rest);
        if (!ParseNumber(timeWord, event.time) || event.time < 0) {
            script.Fail(lineNumber, "expected a time in seconds, got " + Quoted(timeWord));
            continue;
        }
        // Equal times are allowed and keep the order of the file. The comparison is with the last
        // accepted line: after a rejected "5 jump", a line at 1 second is still judged by the time
        // before it.
        if (event.time < lastTime) {
            script.Fail(lineNumber, "time " + std::string(timeWord) + " is before the previous action's");
            continue;
        }
        // The run lasts until the last action; a time like 1e300 would ask
        // for more frames than any run can play.
        if (event.time > kLongestScriptSeconds) {
            script.Fail(lineNumber, "time " + std::string(timeWord) + " is past the longest input file (" +
                                        std::to_string(static_cast<int>(kLongestScriptSeconds)) + " seconds, a day)");
            continue;
        }
        std::string_view actionWord = NextWord(rest);
        const Action* action = nullptr;
        for (const Action& a : kActions)
            if (actionWord == a.name) action = &a;
        if (!action) {
            script.Fail(lineNumber, actionWord.empty() ? std::string("missing action after the time")
                                                       : "unknown action " + Quoted(actionWord));
            continue;
        }
        event.action = action->action;

        // The switch only fills in the event and the error. The held state changes further down,
        // once the whole line has passed.
        std::string error;
        switch (event.action) {
            case ScriptAction::Down:
            case ScriptAction::Move: {
                // Declarators are initialised from left to right, so X is taken before Y. As
                // arguments of one call their order would not be fixed.
                std::string_view xWord = NextWord(rest), yWord = NextWord(rest);
                double x = 0, y = 0;
                if (!ParseNumber(xWord, x) || !ParseNumber(yWord, y)) {
                    error = std::string(action->name) + " needs X Y in pixels, got " +
                            Quoted(Trim(std::string(xWord) + " " + std::string(yWord)));
                    break;
                }
                event.point = {static_cast<float>(x), static_cast<float>(y)};
                // Only a second down is refused; a move is fine whether the pointer is down or
                // not.
                if (event.action == ScriptAction::Down && pointerDown)
                    error =
                        "down while the pointer is already down (since line " + std::to_string(pointerDownLine) + ")";
                break;
            }
            case ScriptAction::Up:
                if (!pointerDown) error = "up while the pointer is not down";
                break;
            case ScriptAction::KeyDown:
            case ScriptAction::KeyUp: {
                std::string_view keyWord = NextWord(rest);
                event.key = KeyFromName(keyWord);
                // A missing key name ends up here too, because an empty word matches no table
                // entry.
                if (event.key == Platform::Key::None) {
                    error = "unknown key " + Quoted(keyWord) + " (keys: W A S D Space Escape Enter Left Right Up Down)";
                    break;
                }
                bool held = keyHeld[static_cast<std::size_t>(event.key)];
                if (event.action == ScriptAction::KeyDown && held)
                    error = std::string("key-down ") + KeyName(event.key) + " while it is already down";
                if (event.action == ScriptAction::KeyUp && !held)
                    error = std::string("key-up ") + KeyName(event.key) + " while it is not down";
                break;
            }
            case ScriptAction::TapOn:
                // The path is the rest of the line: element names may hold spaces.
                event.path = std::string(rest);
                // The path has used up the line; without this the leftover check below would
                // reject it.
                rest = {};
                if (event.path.empty())
                    error = "tap-on needs an object path";
                else if (pointerDown)
                    error = "tap-on while the pointer is down (since line " + std::to_string(pointerDownLine) + ")";
                break;
        }
        // Tested only when nothing failed earlier, so the first error is the one reported. "0.8 up
        // now" gives: unexpected "now" after up.
        if (error.empty() && !rest.empty()) error = "unexpected " + Quoted(rest) + " after " + action->name;
        if (!error.empty()) {
            script.Fail(lineNumber, error);
            continue;
        }

        // Only accepted lines change the state. A down refused for a bad coordinate leaves the
        // pointer up, so the up that belongs to it is reported as well.
        if (event.action == ScriptAction::Down) {
            pointerDown = true;
            pointerDownLine = lineNumber;
        }
        if (event.action == ScriptAction::Up) pointerDown = false;
        if (event.action == ScriptAction::KeyDown) keyHeld[static_cast<std::size_t>(event.key)] = true;
        if (event.action == ScriptAction::KeyUp) keyHeld[static_cast<std::size_t>(event.key)] = false;
        lastTime = event.time;
        script._events.push_back(std::move(event));
    }
    // A pointer or key still held after the last line is not an error.
    return script;
}

// A failure comes back as a script with no events and a single error, so callers test Ok in the
// same way as for a bad line.
InputScript InputScript::Load(const std::string& path) {
    auto fail = [&](const std::string& why) {
        InputScript script;
        script._fileName = path;
        script._errors.push_back(path + ": cannot read the input file: " + why);
        return script;
    };
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail(std::strerror(errno));
    std::string text;
    char buffer[4096];
    // The size is tested before each append, so the text can pass the limit by at most one buffer.
    // That excess is how the check below knows the file is too large; exactly 16 MiB is still
    // accepted.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxFileBytes) text.append(buffer, n);
    // Both are saved before fclose, which ends the use of f and may change errno.
    bool readError = std::ferror(f) != 0;
    int readErrno = errno;
    std::fclose(f);
    if (readError) return fail(std::strerror(readErrno));
    if (text.size() > kMaxFileBytes) return fail("larger than 16 MiB");
    return Parse(text, path);
}

}  // namespace Headless
