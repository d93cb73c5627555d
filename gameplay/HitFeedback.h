#pragma once
// Sits on the tube beside the hole and saw reaction and tells the rest of the
// level that a hit happened, under the same conditions as that reaction: a
// hole or a saw touched while the level is in play.
#include "composition/InjectedMono.h"
#include "gameplay/LevelController.h"
#include "platform/physics.h"

namespace Project::Scripts::Feedback {

class HitFeedback : public Template::Scripts::DI::InjectedMono {
public:
    void OnTriggerEnter(Platform::Collider& other) override;

    static void Describe(Platform::ClassBuilder<HitFeedback>& c);

private:
    Platform::Ref<Level::LevelController> _level;
};

}  // namespace Project::Scripts::Feedback
