#pragma once
// An animated tap hint (a hand) that other code starts, places and stops
// through two signals. Starting shows the hint at once and switches its
// animation on half a second later; every start restarts that delay.
#include "composition/InjectedMono.h"
#include "composition/WaitSystem.h"
#include "platform/math.h"
#include "platform/rendering.h"
#include "platform/routine.h"
#include "platform/trace.h"
#include "platform/ui.h"

namespace Template::Scripts::UI::Tutorial {

class ClickTutoralUi : public DI::InjectedMono {
public:
    static constexpr float AnimationDelay = 0.5f;

    struct ClickTutorialSignal {
        static constexpr const char* SignalName = "ClickTutoralUi::ClickTutorialSignal";
        bool IsActive = false;
        void TraceFields(Platform::Trace::Writer& w) const { w.Field("IsActive", IsActive); }
    };
    // Position x and y become the hint's anchored position in its parent's
    // user-interface space; z is ignored.
    struct ClickTutorialAnchorPositionSignal {
        static constexpr const char* SignalName = "ClickTutoralUi::ClickTutorialAnchorPositionSignal";
        bool IsActive = false;
        Platform::Vector3 Position{0, 0, 0};
        void TraceFields(Platform::Trace::Writer& w) const {
            w.Field("IsActive", IsActive);
            w.Field("x", Position.x);
            w.Field("y", Position.y);
        }
    };

    void OnSyncStart() override;

    static void Describe(Platform::ClassBuilder<ClickTutoralUi>& c);

private:
    void OnTutorialSignal(ClickTutorialSignal obj);
    // Moves the hint first, so a stop still moves it.
    void OnTutorialPos(ClickTutorialAnchorPositionSignal obj);
    void StartTutorial();
    // NOTE: a stop leaves a pending delayed start alone: when it follows a
    // start within the delay, the animation is switched on afterwards while
    // the hint is hidden.
    void StopTutorial();

    Platform::Ref<Platform::RectTransform> _view;
    Platform::Ref<Platform::Animator> _animator1;
    Platform::Ref<Utils::WaitSystem> _waitSystem;
    Platform::RoutineHandle _pendingStart;
};

}  // namespace Template::Scripts::UI::Tutorial
