#pragma once
// Answers the end of a level: win and lose panels, failure report, payout,
// replay and next level.
#include <cstdint>

#include "composition/InjectedMono.h"
#include "composition/WaitSystem.h"
#include "flow/FinishView.h"
#include "flow/MoneySystem.h"
#include "flow/SceneProgression.h"
#include "platform/trace.h"
#include "services/AnalyticsHandler.h"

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

    void OnSyncStart() override;

    // Bound to the lose panel's replay button.
    void OnPressReplay();
    // Bound to the win panel's next-level action; past the last level the
    // next one is drawn at random.
    void OnPressNext();

    static void Describe(Platform::ClassBuilder<FinishLevelHandler>& c);

private:
    // A win shows the win panel after _delayWin seconds of game time and
    // reports nothing (the finish is reported with the next level); a loss
    // reports the failure and shows the lose panel at once.
    void OnFinishLevel(FinishSignal obj);
    void OnReceiveFinalScore(OnReceiveMoney other);

    Platform::Ref<Analytics::AnalyticsHandler> _analytics;
    Platform::Ref<SceneProgression> _progression;
    Platform::Ref<Monetization::MoneySystem> _money;
    Platform::Ref<Utils::WaitSystem> _wait;
    Platform::Ref<FinishView> _success;
    Platform::Ref<FinishView> _fail;
    float _delayWin = 2.0f;
};

}  // namespace Template::Scripts::UI::WinLose
