#pragma once
// Signal sample: the keys held this frame, fired by InputSignalSystem. A plain
// record copied into every handler, so no receiver can change what another
// one reads.
#include "platform/trace.h"

namespace Template::Scripts::Samples {

struct InputSignalData {
    bool IsUp = false;
    bool IsDown = false;
    bool IsRight = false;
    bool IsLeft = false;

    static constexpr const char* SignalName = "InputSignalData";
    void TraceFields(Platform::Trace::Writer& w) const {
        w.Field("IsUp", IsUp);
        w.Field("IsDown", IsDown);
        w.Field("IsRight", IsRight);
        w.Field("IsLeft", IsLeft);
    }
};

}  // namespace Template::Scripts::Samples
