#include "engine/log.h"

#include <cstdio>
#include <mutex>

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

void Write(Platform::LogLevel level, std::string_view text) {
    std::lock_guard lock(SinkMutex());
    if (Sink()) {
        Sink()(level, text);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}

}  // namespace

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

LogCapture::LogCapture() {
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
