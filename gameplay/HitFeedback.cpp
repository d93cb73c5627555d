/*
 * Turns the tube's contact with a hole or saw into an OnPasteHit signal. OnTriggerEnter drops
 * contacts that are not hazards or fall outside play, takes the damage factor from the reaction
 * component, and has HitCost turn it and the tube's drain into the cost sent along.
 */
#include "gameplay/HitFeedback.h"

#include <algorithm>
#include <cmath>

#include "composition/Markers.h"
#include "gameplay/OnPasteHit.h"
#include "gameplay/TeethCheck.h"

namespace Project::Scripts::Feedback {

void HitFeedback::Describe(Platform::ClassBuilder<HitFeedback>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Point<&HitFeedback::_level, Template::Scripts::DI::In>("_level");
    c.Point<&HitFeedback::_tube, Template::Scripts::DI::Get>("_tube");
    c.Point<&HitFeedback::_reaction, Template::Scripts::DI::Get>("_reaction");
}

float HitFeedback::HitCost(float baseDrain, float factor) {
    // The reaction multiplies the drain rate for one second; the bulge moves
    // by twice the rate a second.
    float extra = std::fabs(baseDrain) * 2 * (factor - 1);
    // A drain of 0.1 and a factor of 3 give an extra of 0.4, which a threshold of -2, say, would
    // turn into 0.2. A factor of 1 costs nothing.
    return std::max(0.0f, extra / -ToothPaste::PasteAnimation::LoseThreshold);
}

void HitFeedback::OnTriggerEnter(Platform::Collider& other) {
    auto* touched = other.GetGameObject().GetComponent<Teeth::TeethCheck>();
    if (!touched || !touched->teeth) return;
    Teeth::HealthLevel grade = touched->teeth->teethType;
    if (grade != Teeth::HealthLevel::Saw && grade != Teeth::HealthLevel::Bad) return;
    // This flag is true only in the Game phase, so touches before the start or after the finish
    // send no signal.
    if (!_level->_endSwitch) return;
    bool saw = grade == Teeth::HealthLevel::Saw;
    float factor = saw ? _reaction->sawDamage : _reaction->holeDamage;
    _signalBus->Fire(OnPasteHit{saw, HitCost(_tube->temporaryValue, factor)});
}

}  // namespace Project::Scripts::Feedback
