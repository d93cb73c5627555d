/*
 * Cleans a tooth on contact with the paste volume. The grade is both the condition and the record:
 * only Medium passes, and the switch to Healthy makes later contacts with the same tooth return
 * early. The height pulse is two tweens, the second started through the wait system.
 */
#include "gameplay/TeethCleaning.h"

#include <cstdint>

#include "composition/Markers.h"
#include "flow/HapticHandler.h"
#include "gameplay/TeethCheck.h"
#include "gameplay/TeethCountStruct.h"
#include "platform/rendering.h"
#include "platform/tween.h"

namespace Project::Scripts::Teeth {

void TeethCleaning::Describe(Platform::ClassBuilder<TeethCleaning>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&TeethCleaning::toothScale>("toothScale");
    c.Point<&TeethCleaning::_waitSystem, Template::Scripts::DI::In>("_waitSystem");
}

void TeethCleaning::OnTriggerEnter(Platform::Collider& other) {
    Platform::GameObject& tooth = other.GetGameObject();
    TeethCheck* check = tooth.GetComponent<TeethCheck>();
    // Healthy teeth, holes and saws end here, as do colliders without a TeethCheck.
    if (!check || check->teeth->teethType != HealthLevel::Medium) return;

    Platform::Ref<Platform::ParticleSystem> effect(tooth.GetComponentInChildren<Platform::ParticleSystem>(true));
    effect.SetFieldName("the particle system of the cleaned tooth", this);
    effect->Play();
    // The tween back to 1 is started after a wait of 0.1, well before this one of length 1 has run
    // its course.
    Platform::Tween::ScaleY(tooth, toothScale, 1);
    _signalBus->Fire(TeethCountStruct{1});
    check->ChangeConfig(HealthLevel::Healthy);
    HapticHandler::SmallHaptic();

    // The tooth is held by slot and generation (small enough for the callback
    // to stay off the heap) and skipped if it is gone by then.
    struct Held {
        Platform::GameObject* object;
        std::uint32_t slot, generation;
    } held{&tooth, tooth.Slot(), tooth.Generation()};
    _waitSystem->WaitRoutine(0.1f, Platform::Action(this, [held] {
                                 // A slot can be taken over by a newer object, so the generation
                                 // is compared as well; the stored pointer is not followed until
                                 // both have matched.
                                 if (Platform::IsAlive(held.slot, held.generation))
                                     Platform::Tween::ScaleY(*held.object, 1, 1);
                             }));
}

}  // namespace Project::Scripts::Teeth
