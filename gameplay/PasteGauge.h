#pragma once
// The paste gauge of the screen overlay: how much paste the tube has left,
// warning (its colour, and a pulse) below a quarter, and after a hit the
// whole of what the hit costs, shown at once.
#include <string>

#include "composition/InjectedMono.h"
#include "flow/FinishLevelHandler.h"
#include "flow/StartMenu.h"
#include "gameplay/OnPasteHit.h"
#include "gameplay/PasteAnimation.h"
#include "platform/ui.h"

namespace Project::Scripts::Feedback {

class PasteGauge : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;
    using OnStartLevelSignal = Template::Scripts::UI::StartMenu::StartMenu::OnStartLevel;

    void OnSyncStart() override;
    void Start() override;
    void Update() override;

    // Shown during play only.
    Platform::Ref<Platform::GameObject> root;
    // Authored at its full width, anchored at one point and pivoted on the
    // side it empties towards.
    Platform::Ref<Platform::RectTransform> fill;
    Platform::Ref<Platform::Image> fillImage;
    // Shows "-N%" after a hit; may be left empty. The view shown and hidden
    // with it is its own object unless costView says otherwise.
    Platform::Ref<Platform::Text> costText;
    Platform::Ref<Platform::GameObject> costView;
    float warnBelow = 0.25f;
    Platform::Color normalColor{0.33f, 0.78f, 0.96f, 1};
    Platform::Color warnColor{0.95f, 0.26f, 0.21f, 1};
    // Pulses per second while warning, and how much bigger at the peak.
    float pulseRate = 2.5f;
    float pulseScale = 0.12f;
    // How long the cost stays on screen after a hit.
    float costSeconds = 1.6f;

    // The share of paste left, 0 (the tube counts as empty) to 1 (full).
    static float Share(float bulgeAmount);

    static void Describe(Platform::ClassBuilder<PasteGauge>& c);

private:
    void OnStartLevel(OnStartLevelSignal);
    void OnFinishLevel(FinishSignal);
    void OnHit(OnPasteHit);
    void ShowCost(bool show);

    Platform::Ref<ToothPaste::PasteAnimation> _tube;
    float _fullWidth = 0;
    float _time = 0;
    // The cost on show: hits while it shows add to it.
    float _cost = 0;
    float _costLeft = 0;
};

}  // namespace Project::Scripts::Feedback
