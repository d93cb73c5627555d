#pragma once
// Signal sample: fires InputSignalData on the scene's bus in every frame in
// which any key or the pointer is held (with four false flags when none of
// W, S, D and A is among them); fires nothing in a frame without input.
#include "composition/InjectedMono.h"

namespace Template::Scripts::Samples {

class InputSignalSystem : public DI::InjectedMono {
public:
    void Update() override;

    static void Describe(Platform::ClassBuilder<InputSignalSystem>& c) { c.Base<DI::InjectedMono>(); }
};

}  // namespace Template::Scripts::Samples
