#include "samples/InputSystem.h"

#include "platform/input.h"

namespace Template::Scripts::Samples {

const Samples::InputData& InputSystem::InputData() const {
    if (!_inputData) throw Platform::MissingReferenceError("InputData", false, this);
    return *_inputData;
}

void InputSystem::Start() { _inputData.emplace(); }

void InputSystem::Update() {
    // Start always runs first; the guard only keeps a misuse from writing
    // into nothing.
    if (!_inputData) return;
    _inputData->IsUp = Platform::Input::KeyHeld(Platform::Key::W);
    _inputData->IsDown = Platform::Input::KeyHeld(Platform::Key::S);
    _inputData->IsRight = Platform::Input::KeyHeld(Platform::Key::D);
    _inputData->IsLeft = Platform::Input::KeyHeld(Platform::Key::A);
}

}  // namespace Template::Scripts::Samples
