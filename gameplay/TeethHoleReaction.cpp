/*
 * Answers the tube's contacts with saws and Bad teeth and keeps the level's saws turning.
 * OnTriggerEnter reads the grade of the touched tooth and hands the matching damage factor to
 * AnimationSet, which does its work only while the level controller's switch is on. The effects
 * start at once and are undone by delayed actions on the wait system, so a hit leaves nothing to
 * track in Update.
 */
#include "gameplay/TeethHoleReaction.h"

#include <cstdint>

#include "composition/Markers.h"
#include "flow/HapticHandler.h"
#include "flow/SoundHandler.h"
#include "platform/tween.h"

namespace Project::Scripts::ToothPaste {

using Teeth::HealthLevel;
using Teeth::TeethCheck;

void TeethHoleReaction::Describe(Platform::ClassBuilder<TeethHoleReaction>& c) {
    using namespace Template::Scripts::DI;
    c.Base<InjectedMono>();
    c.Field<&TeethHoleReaction::holeDamage>("holeDamage");
    c.Field<&TeethHoleReaction::sawDamage>("sawDamage");
    c.Field<&TeethHoleReaction::pasteSystem>("pasteSystem");
    c.Field<&TeethHoleReaction::pasteParent>("pasteParent");
    c.Point<&TeethHoleReaction::_pasteReaction, Get>("_pasteReaction");
    c.Point<&TeethHoleReaction::_shakeContr, In>("_shakeContr");
    c.Point<&TeethHoleReaction::_waitSystem, In>("_waitSystem");
}

void TeethHoleReaction::OnSyncStart() {
    // The list is filled once, so a tooth that turns into a saw later would not spin.
    std::vector<TeethCheck*> teeth;
    Platform::Scenes::FindAll(teeth);
    for (TeethCheck* tooth : teeth)
        if (tooth->teeth->teethType == HealthLevel::Saw) sawTypes.emplace_back(tooth);
}

void TeethHoleReaction::Update() {
    for (const Platform::Ref<TeethCheck>& saw : sawTypes)
        saw->GetTransform().Rotate({0, 100, 0}, Platform::Space::Self);
}

void TeethHoleReaction::OnTriggerEnter(Platform::Collider& other) {
    TeethCheck* touched = other.GetGameObject().GetComponent<TeethCheck>();
    if (!touched) return;
    HealthLevel grade = touched->teeth->teethType;
    // A hit sounds where it does damage: while the level is in play.
    if (grade == HealthLevel::Saw) {
        AnimationSet(_shakeContr->_endSwitch, 1, sawDamage);
        if (_shakeContr->_endSwitch) SoundHandler::Play(SoundHandler::Saw);
        RiseAndHide(touched->GetGameObject());
    } else if (grade == HealthLevel::Bad) {
        AnimationSet(_shakeContr->_endSwitch, 1, holeDamage);
        if (_shakeContr->_endSwitch) SoundHandler::Play(SoundHandler::Hole);
    }
}

// Runs in every phase: only the damage depends on the level being in play.
void TeethHoleReaction::RiseAndHide(Platform::GameObject& saw) {
    Rise(saw);
    // The saw may be destroyed during the wait, so its slot and generation are kept with the
    // pointer and checked before the pointer is used.
    struct Held {
        Platform::GameObject* object;
        std::uint32_t slot, generation;
    } held{&saw, saw.Slot(), saw.Generation()};
    // The rise takes one second, so the saw vanishes about halfway up.
    _waitSystem->WaitRoutine(0.5f, Platform::Action(this, [held] {
                                 if (Platform::IsAlive(held.slot, held.generation)) held.object->SetActive(false);
                             }));
}

// The object and its active descendants, except the tube's own object.
void TeethHoleReaction::Rise(Platform::GameObject& object) {
    // An inactive object ends the walk for its whole branch, while the tube's own object is only
    // left unmoved and its children are still visited.
    if (!object.ActiveInHierarchy()) return;
    if (&object != &GetGameObject()) {
        Platform::Vector3 target = object.GetTransform().Position() + Platform::Vector3{0, 20, 0};
        Platform::Tween::MoveTo(object, target, 1, false);
    }
    for (Platform::GameObject* child : object.Children()) Rise(*child);
}

void TeethHoleReaction::AnimationSet(bool isAnim, float shakeValue, float extensionValueMultiplier) {
    // Taken before the flag is looked at: the paste system is needed outside play too.
    Platform::ParticleSystem& paste = *pasteSystem;
    if (!isAnim) return;
    HapticHandler::HeavyHaptic();
    Platform::Tween::ShakePosition(*pasteParent, shakeValue, {0.5f, 0, 0}, 10, 90, false, true);
    // Hits within the same second multiply: a rate of 2 with a factor of 3 becomes 6, then 18. The
    // reset below assigns temporaryValue instead of dividing, so it needs no record of how many
    // hits there were.
    _pasteReaction->value = _pasteReaction->value * extensionValueMultiplier;
    paste.SetStartSize(2, 4);
    _waitSystem->WaitRoutine(
        1, Platform::Action(this, [this] { _pasteReaction->value = _pasteReaction->temporaryValue; }));
    // The blobs shrink back after 0.3 seconds, well before the drain rate is reset.
    _waitSystem->WaitRoutine(0.3f, Platform::Action(this, [this] { pasteSystem->SetStartSize(1, 2.5f); }));
}

}  // namespace Project::Scripts::ToothPaste
