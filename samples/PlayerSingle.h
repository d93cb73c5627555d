#pragma once
// Injection sample: the player object, offered for injection wherever it sits
// in the scene because it is a SingleMono. Each move goes one world unit per
// second along its world direction.
#include "composition/InjectedMono.h"

namespace Template::Scripts::Samples {

class PlayerSingle : public DI::SingleMono {
public:
    void MoveRight();
    void MoveLeft();
    void MoveUp();
    void MoveDown();

    static void Describe(Platform::ClassBuilder<PlayerSingle>& c) { c.Base<DI::SingleMono>(); }
};

}  // namespace Template::Scripts::Samples
