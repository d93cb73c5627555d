#pragma once
// First-level onboarding: when the first level starts, shows the animated
// hand of the tap hint and a line saying the goal; both go at the first drag.
#include "composition/InjectedMono.h"
#include "flow/ClickTutoralUi.h"
#include "flow/FinishLevelHandler.h"
#include "flow/StartMenu.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class DragTutorialDriver : public Template::Scripts::DI::InjectedMono {
public:
    using OnStartLevelSignal = Template::Scripts::UI::StartMenu::StartMenu::OnStartLevel;
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;
    using HintSignal = Template::Scripts::UI::Tutorial::ClickTutoralUi::ClickTutorialSignal;

    void OnSyncStart() override;
    void Update() override;

    // The goal line shown with the hand; may be left empty.
    Platform::Ref<Platform::GameObject> goalLine;
    // The hand, swung from side to side as a drag would move it (an
    // interface element is placed by its rectangle, which no clip moves);
    // may be left empty.
    Platform::Ref<Platform::RectTransform> hand;
    float swing = 200;
    float swingSeconds = 1.6f;
    // Levels up to this number (as the level caption counts them) teach the drag.
    int teachUpToLevel = 1;
    // Pointer travel, in pixels, that counts as a drag rather than a tap.
    float dragDistance = 12;

    static void Describe(Platform::ClassBuilder<DragTutorialDriver>& c);

private:
    void OnStartLevel(OnStartLevelSignal);
    void OnFinishLevel(FinishSignal);
    void Hide();

    bool _showing = false;
    float _time = 0;
    bool _pressed = false;
    Platform::Vector2 _pressedAt{0, 0};
};

}  // namespace Project::Scripts::Feedback
