// The trace stream: each event becomes one JSON line handed to the sink.
#include "engine/trace.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "engine/log.h"
#include "engine/world.h"
#include "platform/trace.h"

namespace Engine {
namespace {

// Recursive: a sink may log, and in trace mode the log is traced.
std::recursive_mutex& SinkMutex() {
    // A function-local static is built on first use, so an event emitted while other globals are
    // still being constructed finds a ready mutex.
    static std::recursive_mutex m;
    return m;
}
TraceSink& Sink() {
    static TraceSink sink;
    return sink;
}
// The world belongs to the thread that installed the sink. Events from other
// threads (the save writer's log lines) carry the last frame seen there.
std::atomic<std::thread::id> g_worldThread{};
std::atomic<long> g_lastFrame{0};

long CurrentFrame() {
    if (std::this_thread::get_id() == g_worldThread.load(std::memory_order_relaxed)) {
        // With no world the frame is 0, and that 0 is stored as well, so other threads stop
        // reporting the old world's count.
        long frame = World::Exists() ? World::Current().FrameCount() : 0;
        g_lastFrame.store(frame, std::memory_order_relaxed);
        return frame;
    }
    return g_lastFrame.load(std::memory_order_relaxed);
}

void AppendHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xf];
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xbf;  // range of the second byte
    if (b < 0x80) return 1;
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xc2 && b <= 0xdf) {
        need = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        need = 3;
        if (b == 0xe0) lo = 0xa0;  // overlong
        if (b == 0xed) hi = 0x9f;  // surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        need = 4;
        if (b == 0xf0) lo = 0x90;  // overlong
        if (b == 0xf4) hi = 0x8f;  // past U+10FFFF
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read: a sequence cut off by the end of the text
    // counts as invalid.
    if (i + need > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < need; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    return need;
}

class LineWriter final : public Platform::Trace::Writer {
public:
    explicit LineWriter(std::string& out) : _out(out) {}

    using Writer::Field;
    void Field(std::string_view name, std::string_view text) override {
        Key(name);
        _out += '"';
        AppendJsonEscaped(_out, text);
        _out += '"';
    }
    void Field(std::string_view name, double number) override {
        Key(name);
        AppendJsonDouble(_out, number);
    }
    void Field(std::string_view name, std::int64_t number) override {
        Key(name);
        // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run
        // out of room.
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        _out.append(buffer, end);
    }
    void Field(std::string_view name, bool flag) override {
        Key(name);
        _out += flag ? "true" : "false";
    }
    void RawField(std::string_view name, std::string_view json) override {
        Key(name);
        // The text goes in unescaped and unchecked, so the caller must pass complete JSON; empty
        // text becomes null, since a key without a value would break the line.
        _out += json.empty() ? std::string_view("null") : json;
    }

private:
    // The leading comma is unconditional because EmitWith has already written the frame and event
    // members.
    void Key(std::string_view name) {
        _out += ",\"";
        AppendJsonEscaped(_out, name);
        _out += "\":";
    }
    std::string& _out;
};

}  // namespace

// Returns the previous sink so that the caller can put it back. The calling thread becomes the
// world's thread even when the sink passed is empty.
TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard lock(SinkMutex());
    g_worldThread.store(std::this_thread::get_id());
    Platform::Trace::detail::active.store(static_cast<bool>(sink));
    return std::exchange(Sink(), std::move(sink));
}

void AppendJsonEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t n = Utf8Length(text, i);
            if (n == 0) {
                // Only one byte is skipped, so reading resumes at the next possible character:
                // 0xc3 followed by 'A' gives U+FFFD, then 'A'.
                out += "\xef\xbf\xbd";
                ++i;
            } else {
                // C1 controls and bidirectional overrides are valid text but
                // would reorder or hide what a reader of the trace sees.
                char32_t cp = DecodeUtf8(text.substr(i, n));
                if (IsHiddenControl(cp))
                    AppendHex4(out, static_cast<unsigned>(cp));
                else
                    out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7f)
                    AppendHex4(out, c);
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
}

void AppendJsonDouble(std::string& out, double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    // Infinities and NaN are spelled with an 'n', which no finite number's text contains; JSON has
    // no form for them, so they become null.
    if (ec != std::errc() || text.find_first_of("ni") != std::string_view::npos) {
        out += "null";
        return;
    }
    out += text;
    // Keeps whole doubles distinct from integer fields: 3.0 converts to "3" and is written "3.0",
    // while 1e+30 stays as it is.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace Engine

namespace Platform::Trace {

std::atomic<bool> detail::active{false};

// Builds the whole line before taking the sink's lock, so fill runs unlocked. It is called before
// this returns, so context need only live that long.
void EmitWith(std::string_view event, void (*fill)(Writer&, const void*), const void* context) {
    if (!Active()) return;
    // One buffer per thread, kept warm across events; a nested event (a fill
    // that logs while tracing) gets its own.
    thread_local std::string buffer = [] {
        std::string b;
        b.reserve(1024);
        return b;
    }();
    thread_local int depth = 0;
    std::string nested;
    std::string& line = depth == 0 ? buffer : nested;
    // Restores the depth even if fill or the sink throws. It also spans the sink call, so a sink
    // that logs writes to its own string and not over the line it was handed.
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } guard(depth);
    line.clear();
    line += "{\"frame\":";
    char digits[24];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, Engine::CurrentFrame()).ptr);
    line += ",\"event\":\"";
    Engine::AppendJsonEscaped(line, event);
    line += '"';
    Engine::LineWriter writer(line);
    if (fill) fill(writer, context);
    line += '}';
    {
        std::lock_guard lock(Engine::SinkMutex());
        // Checked again under the lock, because another thread may have removed the sink since
        // Active() was read.
        if (Engine::Sink()) Engine::Sink()(line);
    }
}

}  // namespace Platform::Trace
