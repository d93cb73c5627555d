#pragma once
// The machine-readable event stream of the runner (--trace): one JSON object
// per line. Emitting is cheap to skip: check Active() first.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace Platform::Trace {

namespace detail {
extern std::atomic<bool> active;
}
// Read on hot paths (every signal fired), so it is a plain load.
inline bool Active() { return detail::active.load(std::memory_order_relaxed); }

// Writes the fields of one event; the frame number is added by the engine.
class Writer {
public:
    virtual void Field(std::string_view name, std::string_view text) = 0;
    virtual void Field(std::string_view name, double number) = 0;
    virtual void Field(std::string_view name, std::int64_t number) = 0;
    virtual void Field(std::string_view name, bool flag) = 0;
    // A value already in JSON form (an object or array).
    virtual void RawField(std::string_view name, std::string_view json) = 0;
    void Field(std::string_view name, int number) { Field(name, static_cast<std::int64_t>(number)); }
    void Field(std::string_view name, const char* text) { Field(name, std::string_view(text)); }
    void Field(std::string_view name, float number) { Field(name, static_cast<double>(number)); }

protected:
    ~Writer() = default;
};

// Emits {"frame":F,"event":event, ...fields written by fill}.
template <class Fill>
void Emit(std::string_view event, Fill&& fill);

void EmitWith(std::string_view event, void (*fill)(Writer&, const void*), const void* context);

template <class Fill>
void Emit(std::string_view event, Fill&& fill) {
    if (!Active()) return;
    EmitWith(
        event, [](Writer& w, const void* ctx) { (*static_cast<const std::remove_reference_t<Fill>*>(ctx))(w); }, &fill);
}

}  // namespace Platform::Trace
