/*
 * Turns the tube's bulge amount into a share of paste each frame and drives the gauge's width,
 * colour and scale from it. Signals show the gauge at the level's start, hide it at the finish and
 * add up hit costs. Start has to run before Update, which needs the tube and the full width found
 * there.
 */
#include "gameplay/PasteGauge.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/same_math.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace Project::Scripts::Feedback {

void PasteGauge::Describe(Platform::ClassBuilder<PasteGauge>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&PasteGauge::root>("root");
    c.Field<&PasteGauge::fill>("fill");
    c.Field<&PasteGauge::fillImage>("fillImage");
    c.Field<&PasteGauge::costText>("costText");
    c.Field<&PasteGauge::costView>("costView");
    c.Field<&PasteGauge::warnBelow>("warnBelow");
    c.Field<&PasteGauge::normalColor>("normalColor");
    c.Field<&PasteGauge::warnColor>("warnColor");
    c.Field<&PasteGauge::pulseRate>("pulseRate");
    c.Field<&PasteGauge::pulseScale>("pulseScale");
    c.Field<&PasteGauge::costSeconds>("costSeconds");
}

// Both amounts are negative, so -35 gives 1 - 0.25 = 0.75 and -140 gives 0. The clamp holds
// amounts above 0 at 1.
float PasteGauge::Share(float bulgeAmount) {
    return std::clamp(1.0f - bulgeAmount / ToothPaste::PasteAnimation::LoseThreshold, 0.0f, 1.0f);
}

void PasteGauge::OnSyncStart() {
    _signalBus->Sub(this, &PasteGauge::OnStartLevel);
    _signalBus->Sub(this, &PasteGauge::OnFinishLevel);
    _signalBus->Sub(this, &PasteGauge::OnHit);
    root->SetActive(false);
    ShowCost(false);
}

void PasteGauge::ShowCost(bool show) {
    if (costView)
        costView->SetActive(show);
    else if (costText)
        costText->GetGameObject().SetActive(show);
}

void PasteGauge::Start() {
    _tube.Reset(Platform::Scenes::FindFirstActive<ToothPaste::PasteAnimation>());
    _tube.SetFieldName("the level's tube (PasteAnimation)", this);
    // Read before Update first shrinks the fill, or a reduced width would pass for the full one.
    _fullWidth = fill->Width();
}

void PasteGauge::Update() {
    float dt = Platform::Time::DeltaTime();
    _time += dt;
    float share = Share(_tube->bodyDecrease->amount.z);
    fill->sizeDelta.x = _fullWidth * share;

    bool warn = share < warnBelow;
    fillImage->color = warn ? warnColor : normalColor;
    // The cosine term runs from 0 to 2 and is halved, so the default scale swings between 1 and
    // 1.12.
    float pulse = warn ? 1 + pulseScale * 0.5f * (1 - Platform::Math::Cos(_time * pulseRate * 6.2831853f)) : 1;
    root->GetTransform().SetLocalScale({pulse, pulse, 1});

    if (_costLeft > 0) {
        _costLeft -= dt;
        if (_costLeft <= 0) ShowCost(false);
    }
}

void PasteGauge::OnStartLevel(OnStartLevelSignal) { root->SetActive(true); }

void PasteGauge::OnFinishLevel(FinishSignal) { root->SetActive(false); }

void PasteGauge::OnHit(OnPasteHit hit) {
    // A second hit of 0.1 while the first 0.1 is showing reads -20%; once the time has run out,
    // the sum starts afresh.
    _cost = (_costLeft > 0 ? _cost : 0) + hit.Cost;
    _costLeft = costSeconds;
    ShowCost(true);
    if (!costText) return;
    // The cap keeps the number to 999 at most, so sign, digits and percent sign fit the label.
    int percent = static_cast<int>(std::lround(std::min(_cost, 9.99f) * 100));
    char label[8] = {'-'};
    char* end = std::to_chars(label + 1, label + sizeof label - 1, percent).ptr;
    *end++ = '%';
    costText->SetText(std::string_view(label, static_cast<std::size_t>(end - label)));
}

}  // namespace Project::Scripts::Feedback
