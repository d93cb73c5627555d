#pragma once
// The number of teeth cleaned in the level, sent by the teeth counter on every
// finish signal and taken by the reward lottery.
#include <cstdint>

#include "platform/trace.h"

namespace Project::Scripts::Teeth {

struct OnReceiveTeethCount {
    static constexpr const char* SignalName = "OnReceiveTeethCount";
    std::int32_t TeethCount = 0;
    void TraceFields(Platform::Trace::Writer& w) const { w.Field("TeethCount", static_cast<std::int64_t>(TeethCount)); }
};

}  // namespace Project::Scripts::Teeth
