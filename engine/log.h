#pragma once
// Where the engine's log lines go. Backends install a sink (stderr, trace stream);
// tests install a capturing one. Without a sink, lines go to stderr.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace Engine {

using LogSink = std::function<void(Platform::LogLevel, std::string_view)>;

// Replaces the current sink and returns the previous one.
LogSink SetLogSink(LogSink sink);

const char* LogLevelName(Platform::LogLevel level);

// How many error lines have been logged in this process, whatever the sink.
long ErrorLinesLogged();

// Code points that are valid text but change how the rest of a line shows
// on a terminal or in a viewer: C1 controls and the bidirectional marks,
// embeddings, overrides and isolates (U+202E turns the rest of the line
// around). Content text reaches log lines, so these never appear raw there.
bool IsHiddenControl(char32_t cp);
// The code point of one valid UTF-8 sequence (as Utf8 validation found it).
char32_t DecodeUtf8(std::string_view sequence);
// text as a log line shows it on stderr: control characters as \xNN,
// hidden controls (above) as <U+XXXX>; everything else as it is.
std::string PrintableLogText(std::string_view text);

// Collects every line while alive and restores the previous sink afterwards.
class LogCapture {
public:
    struct Line {
        Platform::LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return _lines; }
    int Count(Platform::LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    LogSink _previous;
};

}  // namespace Engine
