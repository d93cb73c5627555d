#pragma once
// Sent when the tube hits a hole or a saw during play, for what shows and
// sounds the hit (the screen flash, the cost on the paste gauge).
#include "platform/trace.h"

namespace Project::Scripts::Feedback {

struct OnPasteHit {
    static constexpr const char* SignalName = "OnPasteHit";
    bool IsSaw = false;
    void TraceFields(Platform::Trace::Writer& w) const { w.Field("IsSaw", IsSaw); }
};

}  // namespace Project::Scripts::Feedback
