#include "gameplay/PasteAnimation.h"

#include <cmath>

#include "composition/Markers.h"
#include "flow/HapticHandler.h"
#include "flow/SoundHandler.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/OnTriggerFinishAnimation.h"
#include "platform/time.h"

namespace Project::Scripts::ToothPaste {

using Level::LevelSystem;

void PasteAnimation::Describe(Platform::ClassBuilder<PasteAnimation>& c) {
    using namespace Template::Scripts::DI;
    c.Base<InjectedMono>();
    c.Field<&PasteAnimation::bodyDecrease>("bodyDecrease");
    c.Field<&PasteAnimation::toothCleaned>("toothCleaned");
    c.Field<&PasteAnimation::pasteParticle>("pasteParticle");
    c.Field<&PasteAnimation::extensionCapacity>("extensionCapacity");
    c.Field<&PasteAnimation::speed>("speed");
    c.Field<&PasteAnimation::value>("value");
    c.Point<&PasteAnimation::_finishHandler, In>("_finishHandler");
    c.Point<&PasteAnimation::_waitSystem, In>("_waitSystem");
}

void PasteAnimation::Start() {
    _extension = true;
    temporaryValue = value;
    _pasteExtension.Reset(GetGameObject().GetComponent<Platform::Animator>());
    _pasteExtension.SetFieldName("_pasteExtension (the Animator on the tube)", this);
    _signalBus->Sub(this, &PasteAnimation::FinishLevel);
}

void PasteAnimation::Update() {
    if (_isFinished) return;
    GetTransform().Translate({0, 0, speed * Platform::Time::DeltaTime()}, Platform::Space::Self);
    Extension();
    Increase();
    CheckIfLose();
}

void PasteAnimation::Extension() {
    // The modifier is read before the flag, so a tube without one fails every frame.
    float amount = bodyDecrease->amount.z;
    if (!_extension || amount < extensionCapacity) return;
    bodyDecrease->amount.z = amount + value * Platform::Time::DeltaTime() * 2;
    _extensionValue = std::fabs(bodyDecrease->amount.z) / std::fabs(extensionCapacity);
    _pasteExtension->SetFloat(ExtensionParameter, _extensionValue);
}

void PasteAnimation::Increase() {
    if (!_increase || bodyDecrease->amount.z > 0) return;
    bodyDecrease->amount.z += _increaseCollectableValue * (Platform::Time::DeltaTime() * 4);
    // Signed: the fraction turns negative in the frame that lifts the amount above 0.
    _extensionValue = bodyDecrease->amount.z / extensionCapacity;
    _pasteExtension->SetFloat(ExtensionParameter, _extensionValue);
}

void PasteAnimation::CheckIfLose() {
    if (bodyDecrease->amount.z <= LoseThreshold) StopGame();
}

// NOTE: with value at 0 the tube stays empty, so this runs again on every frame
// until the first lose signal arrives, scheduling one more lose signal each
// time; every receiver of the finish signal tolerates the repeats.
void PasteAnimation::StopGame() {
    _finishHandler->levelSwitching = LevelSystem::FinishLose;
    _finishHandler->LevelControlling();
    if (isActive) _pasteExtension->SetTrigger(EndTrigger);
    pasteParticle->GetGameObject().SetActive(false);
    speed = 0;
    value = 0;
    _waitSystem->WaitRoutine(1.5f, Platform::Action(this, [this] { _signalBus->Fire(FinishSignal{false, 0, false}); }));
    isActive = false;
}

void PasteAnimation::OnTriggerEnter(Platform::Collider& other) {
    Platform::GameObject& touched = other.GetGameObject();
    // Only an object with the tag can be the first one with it: the scene is
    // searched for the finish line only when the tag matches.
    if (touched.CompareTag(FinishTag) && &touched == Platform::Scenes::FindWithTag(FinishTag)) {
        _extension = false;
        _finishHandler->levelSwitching = LevelSystem::FinishWin;
        _finishHandler->LevelControlling();
        _signalBus->Fire(OnTriggerFinishAnimation{});
        _waitSystem->WaitRoutine(1, Platform::Action(this, [this] { _signalBus->Fire(FinishSignal{true, 0, true}); }));
    }

    auto* pickup = touched.GetComponent<CollectableFinder>();
    if (!pickup) return;
    _increaseCollectableValue = pickup->amountNumber->CollectableModifier.Amount;
    if (_increaseCollectableValue >= 0) {
        toothCleaned->Play();
        HapticHandler::MediumHaptic();
        SoundHandler::Play(SoundHandler::Refill);
        _increase = true;
        _extension = false;
    }
    // Runs whatever happened since: it switches draining back on also after
    // the finish line has been touched.
    _waitSystem->WaitRoutine(0.2f, Platform::Action(this, [this] {
                                 _increase = false;
                                 _extension = true;
                             }));
    touched.SetActive(false);
}

void PasteAnimation::FinishLevel(FinishSignal) { _isFinished = true; }

}  // namespace Project::Scripts::ToothPaste
