#pragma once
// Teeth cleaned by one paste contact (always 1), from cleaning to the counter.
#include <cstdint>

#include "platform/trace.h"

namespace Project::Scripts::Teeth {

struct TeethCountStruct {
    static constexpr const char* SignalName = "TeethCountStruct";
    std::int32_t Counter = 0;
    void TraceFields(Platform::Trace::Writer& w) const { w.Field("Counter", static_cast<std::int64_t>(Counter)); }
};

}  // namespace Project::Scripts::Teeth
