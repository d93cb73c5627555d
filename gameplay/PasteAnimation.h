#pragma once
// The toothpaste tube: moves forward, drains its paste (the squeeze of its
// body), refills after a pickup, and ends the level by touching the finish
// line (a win) or running empty (a loss).
#include "composition/InjectedMono.h"
#include "composition/WaitSystem.h"
#include "flow/FinishLevelHandler.h"
#include "gameplay/LevelController.h"
#include "platform/mesh_deformation.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace Project::Scripts::ToothPaste {

class PasteAnimation : public Template::Scripts::DI::InjectedMono {
public:
    using FinishSignal = Template::Scripts::UI::WinLose::FinishLevelHandler::FinishSignal;

    // The bulge amount at or below which the tube counts as empty, whatever
    // its capacity.
    static constexpr float LoseThreshold = -140;
    // Animator parameters of the tube; the float's name ends in a blank.
    static constexpr const char* ExtensionParameter = "ExtensionAnim ";
    static constexpr const char* EndTrigger = "isEnd";
    static constexpr const char* FinishTag = "FinishLevel";

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Platform::Collider& other) override;

    // The tube body; the z of its amount is the paste (0 full, negative squeezed).
    Platform::Ref<Platform::BulgeModifier> bodyDecrease;
    Platform::Ref<Platform::ParticleSystem> toothCleaned;
    Platform::Ref<Platform::ParticleSystem> pasteParticle;
    // Draining stops below this bulge amount; also the squeeze fraction's divisor.
    float extensionCapacity = -180;
    // The level's base drain rate, taken from value on the first frame.
    float temporaryValue = 0;
    float speed = 20;
    // The drain rate: the bulge amount changes by twice this per second.
    float value = 0;
    // Whether the end trigger of the animator is still to be sent.
    bool isActive = true;

    static void Describe(Platform::ClassBuilder<PasteAnimation>& c);

private:
    void Extension();
    void Increase();
    void CheckIfLose();
    void StopGame();
    void FinishLevel(FinishSignal obj);

    Platform::Ref<Level::LevelController> _finishHandler;
    Platform::Ref<Template::Scripts::Utils::WaitSystem> _waitSystem;
    Platform::Ref<Platform::Animator> _pasteExtension;
    float _extensionValue = 0;
    float _increaseCollectableValue = 0;
    bool _isFinished = false;
    bool _increase = false;
    bool _extension = false;
};

}  // namespace Project::Scripts::ToothPaste
