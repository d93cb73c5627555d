// The social SDK stand-in: records, writes the event log, traces.
#include "engine/social_sdk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/regular_file.h"
#include "engine/state.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/trace.h"

namespace Engine {
namespace {

// The event log: one JSON line an event, each line whole or absent. A line
// is written in one call and a write cut short (a full disk) is taken back,
// and a torn last line left by a run that could not take it back (a crash
// mid-write, another program's) is cut off when the log is opened, so that
// the next line never runs on from half of one.
struct EventLog {
    std::string path;
    int fd = -1;
    bool warned = false;  // one warning per path

    ~EventLog() { Close(); }

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void Warn(const std::string& what) {
        if (warned) return;
        warned = true;
        Platform::Log::Warning("event log \"" + path + "\": " + what + "; events go on without it");
    }

    // Cuts the file back to the end of its last whole line.
    void MendTornEnd() {
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_size == 0) return;
        char buffer[4096];
        off_t end = st.st_size;
        while (end > 0) {
            off_t from = end > static_cast<off_t>(sizeof buffer) ? end - static_cast<off_t>(sizeof buffer) : 0;
            ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(end - from), from);
            if (n != end - from) return;  // unreadable: left as it is
            for (ssize_t i = n - 1; i >= 0; --i)
                if (buffer[i] == '\n') {
                    if (from + i + 1 < st.st_size && ::ftruncate(fd, from + i + 1) == 0)
                        Platform::Log::Warning("event log \"" + path + "\": its last line was cut off (" +
                                               std::to_string(st.st_size - (from + i + 1)) + " bytes); removed");
                    return;
                }
            end = from;
        }
        if (::ftruncate(fd, 0) == 0)
            Platform::Log::Warning("event log \"" + path + "\": it held no whole line (" + std::to_string(st.st_size) +
                                   " bytes); emptied");
    }

    void Append(std::string line) {
        if (path.empty()) return;
        if (fd < 0) {
            // Never blocks on a FIFO or a device named like the log.
            std::string why;
            fd = OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT, why);
            if (fd < 0) return Warn("cannot be opened for appending: " + why);
            MendTornEnd();
        }
        line += '\n';
        struct stat before;
        bool sized = ::fstat(fd, &before) == 0;
        ssize_t n;
        do n = ::write(fd, line.data(), line.size());
        while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(line.size())) return;
        // Cut short: what was written is taken back, unless something else
        // has appended since.
        std::string why = n < 0 ? std::strerror(errno) : "written in part";
        struct stat after;
        if (n > 0)
            why += sized && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + n &&
                           ::ftruncate(fd, before.st_size) == 0
                       ? ", and taken back"
                       : ", and left torn: the next run cuts it off";
        // Reopened on the next event, in case the cause has gone.
        Close();
        Warn("a line could not be written (" + why + ")");
    }
};

EventLog& TheEventLog() { return State::Current().Get<EventLog>(); }

SocialSdkRecord& Record() { return State::Current().Get<SocialSdkRecord>(); }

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

void SetEventLogPath(std::string path) {
    EventLog& log = TheEventLog();
    log.Close();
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
