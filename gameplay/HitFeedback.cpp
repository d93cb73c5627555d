/*
 * Passes a trigger contact through a chain of early returns and fires OnPasteHit only if the
 * touched object has a TeethCheck with a tooth, the grade is a hazard, and the level is in play.
 */
#include "gameplay/HitFeedback.h"

#include "composition/Markers.h"
#include "gameplay/OnPasteHit.h"
#include "gameplay/TeethCheck.h"

namespace Project::Scripts::Feedback {

void HitFeedback::Describe(Platform::ClassBuilder<HitFeedback>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Point<&HitFeedback::_level, Template::Scripts::DI::In>("_level");
}

void HitFeedback::OnTriggerEnter(Platform::Collider& other) {
    auto* touched = other.GetGameObject().GetComponent<Teeth::TeethCheck>();
    if (!touched || !touched->teeth) return;
    Teeth::HealthLevel grade = touched->teeth->teethType;
    if (grade != Teeth::HealthLevel::Saw && grade != Teeth::HealthLevel::Bad) return;
    if (!_level->_endSwitch) return;
    // Only Saw and Bad get this far, so a false IsSaw means a hole.
    _signalBus->Fire(OnPasteHit{grade == Teeth::HealthLevel::Saw});
}

}  // namespace Project::Scripts::Feedback
