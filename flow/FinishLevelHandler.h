#pragma once
// Answers the end of a level: win and lose panels, failure report, payout,
// replay and next level.
#include <cstdint>

#include "composition/InjectedMono.h"
#include "platform/trace.h"

namespace Template::Scripts::UI::WinLose {

class FinishLevelHandler : public DI::InjectedMono {
public:
    struct FinishSignal {
        static constexpr const char* SignalName = "FinishLevelHandler::FinishSignal";
        bool IsWin = false;
        std::int32_t AmountOfPoints = 0;
        bool ShowPoints = false;
        void TraceFields(Platform::Trace::Writer& w) const {
            w.Field("IsWin", IsWin);
            w.Field("AmountOfPoints", static_cast<std::int64_t>(AmountOfPoints));
            w.Field("ShowPoints", ShowPoints);
        }
    };
    struct OnReceiveMoney {
        static constexpr const char* SignalName = "FinishLevelHandler::OnReceiveMoney";
        std::int32_t Money = 0;
        void TraceFields(Platform::Trace::Writer& w) const { w.Field("Money", static_cast<std::int64_t>(Money)); }
    };
};

}  // namespace Template::Scripts::UI::WinLose
