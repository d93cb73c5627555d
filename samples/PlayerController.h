#pragma once
// Injection sample: moves its own object with the keys that the injected
// InputSystem read this frame.
#include "composition/InjectedMono.h"
#include "samples/InputSystem.h"

namespace Template::Scripts::Samples {

class PlayerController : public DI::InjectedMono {
public:
    void Update() override;

    static void Describe(Platform::ClassBuilder<PlayerController>& c);

private:
    Platform::Ref<InputSystem> _inputSystem;
};

}  // namespace Template::Scripts::Samples
