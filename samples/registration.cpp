/*
 * Enters the sample components and two button actions in the platform's registry under string
 * names. The container's own kinds go in first, then the components, then the actions that point
 * at MoneyExample's methods.
 */
#include "samples/registration.h"

#include "composition/registration.h"
#include "samples/GetRigidbody.h"
#include "samples/InputSignalSystem.h"
#include "samples/InputSystem.h"
#include "samples/MoneyExample.h"
#include "samples/PlayerController.h"
#include "samples/PlayerMoveController.h"
#include "samples/PlayerSignalController.h"
#include "samples/PlayerSingle.h"
#include "samples/PoolController.h"
#include "samples/PoolObjectMono.h"

namespace Template {

void RegisterSampleKinds() {
    using namespace Scripts::Samples;
    // The injected samples extend the container's base tables, which must be
    // registered under their own names first.
    RegisterCompositionKinds();

    // The strings are what content files refer to, so a class can be renamed in code as long as
    // its string stays the same. A new sample component needs its own line here.
    Platform::Register<InputSystem>("InputSystem");
    Platform::Register<PlayerController>("PlayerController");
    Platform::Register<PlayerSingle>("PlayerSingle");
    Platform::Register<PlayerMoveController>("PlayerMoveController");
    Platform::Register<InputSignalSystem>("InputSignalSystem");
    Platform::Register<PlayerSignalController>("PlayerSignalController");
    Platform::Register<PoolObjectMono>("PoolObjectMono");
    Platform::Register<PoolController>("PoolController");
    Platform::Register<MoneyExample>("MoneyExample");
    Platform::Register<GetRigidbody>("GetRigidbody");

    // The names are the operations' own, spelling included.
    Platform::RegisterAction<MoneyExample, &MoneyExample::OnIncrepemtnWith10>("MoneyExample::OnIncrepemtnWith10");
    // The string is the button's only route to this method, so changing it means changing the
    // content that names it.
    Platform::RegisterAction<MoneyExample, &MoneyExample::OnDecrementWith20>("MoneyExample::OnDecrementWith20");
}

}  // namespace Template
