#pragma once
// Where the runner's event stream (platform/trace.h) goes. The runner installs
// a sink that prints each line; tests install one that collects them.
#include <functional>
#include <string_view>

namespace Engine {

// Receives one complete JSON object per call, without a line break. The view
// is valid only during the call.
using TraceSink = std::function<void(std::string_view line)>;

// Replaces the sink and returns the previous one; an empty one turns tracing
// off (Platform::Trace::Active() is then false and events cost one check).
TraceSink SetTraceSink(TraceSink sink);

// Appends text to out as the body of a JSON string (no quotes): control
// characters escaped, invalid UTF-8 replaced by U+FFFD.
void AppendJsonEscaped(std::string& out, std::string_view text);

// Appends the shortest text that reads back as the same double, with a
// decimal point or exponent ("1.0", "1e+20"); null for NaN and infinities,
// which JSON cannot hold.
void AppendJsonDouble(std::string& out, double value);

}  // namespace Engine
