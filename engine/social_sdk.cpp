// The social SDK stand-in: records, writes the event log, traces.
#include "engine/social_sdk.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "engine/regular_file.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/trace.h"

namespace Engine {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file is opened by the first Append, not by SetEventLogPath, and stays open between events. A
// null file with a path set therefore means "not opened yet, or lost to an error", and the next
// event tries to open it.
struct EventLog {
    std::string path;
    std::unique_ptr<std::FILE, FileCloser> file;
    bool warned = false;  // one warning per path

    void Warn(const char* what) {
        if (warned) return;
        warned = true;
        Platform::Log::Warning(std::string("event log \"") + path + "\": " + what + "; events go on without it");
    }

    void Append(const std::string& line) {
        if (path.empty()) return;
        if (!file) {
            // Never blocks on a FIFO or a device named like the log.
            std::string why;
            int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, why);
            // Once fdopen succeeds the FILE owns the descriptor and FileCloser closes both. If it
            // fails the descriptor is still ours, so the branch below closes it by hand.
            if (fd >= 0) file.reset(::fdopen(fd, "a"));
            if (fd >= 0 && !file) {
                why = "out of memory";
                ::close(fd);
            }
            if (!file) return Warn(("cannot be opened for appending: " + why).c_str());
        }
        // Each step stands before "&& ok", so the newline and the flush are still attempted after
        // a short write. The flush hands the line to the system at once and brings buffered write
        // errors to light here.
        bool ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
        ok = std::fputc('\n', file.get()) != EOF && ok;
        ok = std::fflush(file.get()) == 0 && ok;
        if (!ok) {
            // Reopened on the next event, in case the cause has gone.
            file.reset();
            Warn("a line could not be written");
        }
    }
};

EventLog& TheEventLog() {
    static EventLog log;
    return log;
}

SocialSdkRecord& Record() {
    static SocialSdkRecord record;
    return record;
}

// The shortest text that reads back as the same float, in JSON form.
void AppendJsonFloat(std::string& out, float value) {
    // JSON has no way to write NaN or infinity, so they become null, just like an event without a
    // value.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    // to_chars writes no terminating zero, so the length of the text comes from the end pointer it
    // returns.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // Keeps whole numbers recognisable as floats: 3 gives "3" and becomes "3.0", while "0.5" and
    // "1e+20" stay as they are.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void AppendValue(std::string& out, const std::optional<float>& value) {
    if (value)
        AppendJsonFloat(out, *value);
    else
        out += "null";
}

void AppendParameters(std::string& out, const Platform::SocialSdk::Parameters& parameters) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : parameters) {
        if (!first) out += ',';
        first = false;
        out += '"';
        AppendJsonEscaped(out, key);
        out += "\":";
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            out += std::to_string(*number);
        } else {
            out += '"';
            AppendJsonEscaped(out, std::get<std::string>(value));
            out += '"';
        }
    }
    out += '}';
}

}  // namespace

// Closing the old file makes the next Append open the new path. Setting the same path again also
// reopens it and allows one more warning.
void SetEventLogPath(std::string path) {
    EventLog& log = TheEventLog();
    log.file.reset();
    log.warned = false;
    log.path = std::move(path);
}

const std::string& EventLogPath() { return TheEventLog().path; }

const SocialSdkRecord& SocialSdkRecord::Get() { return Record(); }

// Assigns over the one static record, so references handed out by Get stay valid and see the
// cleared state.
void SocialSdkRecord::Reset() { Record() = SocialSdkRecord{}; }

}  // namespace Engine

namespace Platform::SocialSdk {

bool IsInitialized() { return Engine::Record().initialized; }

// The flag is set before the callback runs, so a callback that asks IsInitialized gets true. A
// repeated call is counted and calls back again; the other two arguments are ignored.
void Init(InitCallback onInitComplete, VisibilityCallback, std::string_view) {
    auto& record = Engine::Record();
    ++record.initCalls;
    record.initialized = true;
    // Nothing to wait for here: the stand-in is ready at once.
    if (onInitComplete) onInitComplete();
}

void ActivateApp() { ++Engine::Record().activateCalls; }

void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const Parameters& parameters) {
    // Events may come before a world exists; they are stamped 0.
    double time = Engine::World::Exists() ? Engine::World::Current().UnscaledTime() : 0.0;
    Engine::Record().events.push_back({std::string(name), valueToSum, parameters, time});

    // The value and the parameters are turned into JSON once, and the same text goes into the log
    // line and the trace event, so the two cannot differ.
    std::string value;
    Engine::AppendValue(value, valueToSum);
    std::string params;
    Engine::AppendParameters(params, parameters);

    std::string line = "{\"name\":\"";
    Engine::AppendJsonEscaped(line, name);
    line += "\",\"value\":" + value + ",\"params\":" + params + ",\"time\":";
    Engine::AppendJsonDouble(line, time);
    line += '}';
    Engine::TheEventLog().Append(line);

    Platform::Trace::Emit("analytics", [&](Platform::Trace::Writer& w) {
        w.Field("name", name);
        w.RawField("value", value);
        w.RawField("params", params);
    });
}

}  // namespace Platform::SocialSdk
