/*
 * Passes a component to its scene's container at creation, and registers the signal bus point that
 * the installer reaches through the base chain.
 */
#include "composition/InjectedMono.h"

#include "composition/Markers.h"
#include "composition/MonoDI.h"
#include "platform/log.h"

namespace Template::Scripts::DI {

void InjectedMono::Awake() {
    MonoDI* container = MonoDI::Instance();
    if (!container) {
        Platform::Log::Error(std::string("No active MonoDI in the scene: ") + KindName() + " on '" +
                             GetGameObject().Path() + "' is not injected");
        // Returning here leaves the points unfilled and the start callbacks uncalled.
        return;
    }
    container->FixDependencies(*this);
}

void InjectedMono::Describe(Platform::ClassBuilder<InjectedMono>& c) {
    c.Point<&InjectedMono::_signalBus, In>("_signalBus");
}

}  // namespace Template::Scripts::DI
