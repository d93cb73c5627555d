#pragma once
// Injection sample: moves the injected PlayerSingle, not itself, with the keys
// that the injected InputSystem read this frame.
#include "composition/InjectedMono.h"
#include "samples/InputSystem.h"
#include "samples/PlayerSingle.h"

namespace Template::Scripts::Samples {

class PlayerMoveController : public DI::InjectedMono {
public:
    void Update() override;

    static void Describe(Platform::ClassBuilder<PlayerMoveController>& c);

private:
    Platform::Ref<InputSystem> _inputSystem;
    Platform::Ref<PlayerSingle> _player;
};

}  // namespace Template::Scripts::Samples
