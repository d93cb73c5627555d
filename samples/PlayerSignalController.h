#pragma once
// Signal sample: subscribes on its first frame to InputSignalData and moves
// its own object by each flag that is set. It never unsubscribes; the bus
// ends with the scene, as the component does.
#include "composition/InjectedMono.h"
#include "samples/InputSignalData.h"

namespace Template::Scripts::Samples {

class PlayerSignalController : public DI::InjectedMono {
public:
    void Start() override;

    static void Describe(Platform::ClassBuilder<PlayerSignalController>& c) { c.Base<DI::InjectedMono>(); }

private:
    void OnInputSignal(InputSignalData data);
};

}  // namespace Template::Scripts::Samples
