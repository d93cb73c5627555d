#pragma once
// Sits on the tube beside PasteAnimation: a hole (a Bad tooth) or a saw that
// the tube touches during play shakes the paste, pulses, enlarges the paste
// blobs and multiplies the drain rate for one second; a touched saw flies up
// and disappears in any phase. Every saw of the level spins each frame.
#include <vector>

#include "composition/InjectedMono.h"
#include "composition/WaitSystem.h"
#include "gameplay/LevelController.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/TeethCheck.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace Project::Scripts::ToothPaste {

class TeethHoleReaction : public Template::Scripts::DI::InjectedMono {
public:
    void OnSyncStart() override;
    // NOTE: 100 degrees per frame, not per second, and without frame time: the
    // saws also spin while the level is frozen before the first tap.
    void Update() override;
    void OnTriggerEnter(Platform::Collider& other) override;

    // Drain-rate factors for one second after a hole and after a saw.
    float holeDamage = 0;
    float sawDamage = 0;
    Platform::Ref<Platform::ParticleSystem> pasteSystem;
    // The object shaken after a hit.
    Platform::Ref<Platform::GameObject> pasteParent;
    // Every saw of the level, found in the start phase.
    std::vector<Platform::Ref<Teeth::TeethCheck>> sawTypes;

    static void Describe(Platform::ClassBuilder<TeethHoleReaction>& c);

private:
    void AnimationSet(bool isAnim, float shakeValue, float extensionValueMultiplier);
    void RiseAndHide(Platform::GameObject& saw);
    void Rise(Platform::GameObject& object);

    Platform::Ref<PasteAnimation> _pasteReaction;
    Platform::Ref<Level::LevelController> _shakeContr;
    Platform::Ref<Template::Scripts::Utils::WaitSystem> _waitSystem;
};

}  // namespace Project::Scripts::ToothPaste
