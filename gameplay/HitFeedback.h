#pragma once
// Sits on the tube beside the hole and saw reaction and tells the rest of the
// level that a hit happened, under the same conditions as that reaction: a
// hole or a saw touched while the level is in play, and what it will cost.
#include "composition/InjectedMono.h"
#include "gameplay/LevelController.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/TeethHoleReaction.h"
#include "platform/physics.h"

namespace Project::Scripts::Feedback {

class HitFeedback : public Template::Scripts::DI::InjectedMono {
public:
    void OnTriggerEnter(Platform::Collider& other) override;

    // The extra paste, as a share of a full tube, that a drain-rate factor
    // held for the hit's second takes from a tube draining at baseDrain.
    static float HitCost(float baseDrain, float factor);

    static void Describe(Platform::ClassBuilder<HitFeedback>& c);

private:
    Platform::Ref<Level::LevelController> _level;
    Platform::Ref<ToothPaste::PasteAnimation> _tube;
    Platform::Ref<ToothPaste::TeethHoleReaction> _reaction;
};

}  // namespace Project::Scripts::Feedback
