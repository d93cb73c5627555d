#pragma once
// Sent when the tube hits a hole or a saw during play, for what shows and
// sounds the hit (the screen flash, the cost on the paste gauge).
#include "platform/trace.h"

namespace Project::Scripts::Feedback {

struct OnPasteHit {
    static constexpr const char* SignalName = "OnPasteHit";
    bool IsSaw = false;
    // The paste the hit's second of faster drain takes beyond the usual
    // drain, as a share of a full tube (0 to 1), known at the hit.
    float Cost = 0;
    void TraceFields(Platform::Trace::Writer& w) const {
        w.Field("IsSaw", IsSaw);
        w.Field("Cost", Cost);
    }
};

}  // namespace Project::Scripts::Feedback
