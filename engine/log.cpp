/*
 * Routes each line from Info, Warning and Error to one process-wide sink, or to stderr when none
 * is set. All three go through Write, which counts errors and then takes the mutex that SetLogSink
 * also takes, so the sink is never swapped while it runs. Only the stderr path escapes text,
 * through PrintableLogText; a sink gets the bytes as they came. LogCapture uses the same swap to
 * collect lines during its lifetime.
 */
#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace Engine {
namespace {

// The save writer thread may log, so the sink is guarded.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& Sink() {
    static LogSink sink;
    return sink;
}

std::atomic<long> g_errorLines{0};

void Write(Platform::LogLevel level, std::string_view text) {
    // Counted before the sink is looked at, so the total does not depend on it. Relaxed order is
    // enough because no other data is published through the counter.
    if (level == Platform::LogLevel::Error) g_errorLines.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(SinkMutex());
    if (Sink()) {
        // Runs with the mutex held, so a sink must not log or call SetLogSink itself: one thread
        // cannot lock a std::mutex twice.
        Sink()(level, text);
        return;
    }
    std::string shown = PrintableLogText(text);
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), shown.c_str());
}

// Length of the valid UTF-8 sequence at s[i] (2 to 4 bytes), or 0.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xc3 needs 2 bytes, 0xe2 needs 3. A continuation byte (0x80
    // to 0xbf) cannot start a sequence and gives 0.
    std::size_t need = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    if (need == 0 || i + need > s.size()) return 0;
    for (std::size_t k = 1; k < need; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
    return need;
}

}  // namespace

long ErrorLinesLogged() { return g_errorLines.load(std::memory_order_relaxed); }

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

const char* LogLevelName(Platform::LogLevel level) {
    switch (level) {
        case Platform::LogLevel::Info: return "info";
        case Platform::LogLevel::Warning: return "warning";
        case Platform::LogLevel::Error: return "error";
    }
    return "info";
}

bool IsHiddenControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9f) || cp == 0x61c || cp == 0x200e || cp == 0x200f ||
           (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

char32_t DecodeUtf8(std::string_view s) {
    if (s.empty()) return 0;
    auto b = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) return b;
    // Keeps the payload bits of the lead byte: e2 80 ae gives 2, then 0x80, then 0x202e.
    char32_t cp = b & (s.size() == 2 ? 0x1f : s.size() == 3 ? 0x0f : 0x07);
    for (std::size_t k = 1; k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3f);
    return cp;
}

std::string PrintableLogText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : SequenceLength(text, i);
        if (c < 0x20 || c == 0x7f || n == 0) {  // a control, or a byte that is not UTF-8
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xf];
            // Only one byte is consumed, so a stray 0xff becomes \xFF and the text after it is
            // still decoded.
            ++i;
            continue;
        }
        char32_t cp = DecodeUtf8(text.substr(i, n));
        if (n > 1 && IsHiddenControl(cp)) {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(cp));
            out += buffer;
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

LogCapture::LogCapture() {
    // The sink holds this, so nested captures must end in reverse order, or a destroyed one would
    // be put back.
    _previous = SetLogSink([this](Platform::LogLevel level, std::string_view text) {
        _lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { SetLogSink(std::move(_previous)); }

int LogCapture::Count(Platform::LogLevel level) const {
    int n = 0;
    for (const auto& line : _lines) n += line.level == level;
    return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : _lines)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace Engine

namespace Platform::Log {
void Info(std::string_view text) { Engine::Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Engine::Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Engine::Write(LogLevel::Error, text); }
}  // namespace Platform::Log
