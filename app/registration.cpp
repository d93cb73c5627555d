#include "app/registration.h"

#include "engine/registration.h"

// Each game library registers its own kinds; the build defines which exist.
#if defined(TP_HAS_COMPOSITION_REGISTRATION)
#include "composition/registration.h"
#endif
#if defined(TP_HAS_FLOW_REGISTRATION)
#include "flow/registration.h"
#endif
#if defined(TP_HAS_GAMEPLAY_REGISTRATION)
#include "gameplay/registration.h"
#endif
#if defined(TP_HAS_SERVICES_REGISTRATION)
#include "services/registration.h"
#endif
#if defined(TP_HAS_SAMPLES_REGISTRATION)
#include "samples/registration.h"
#endif

void RegisterAllKinds() {
    Engine::RegisterEngineKinds();
#if defined(TP_HAS_COMPOSITION_REGISTRATION)
    Template::RegisterCompositionKinds();
#endif
#if defined(TP_HAS_SERVICES_REGISTRATION)
    Template::RegisterServicesKinds();
#endif
#if defined(TP_HAS_FLOW_REGISTRATION)
    Template::RegisterFlowKinds();
#endif
#if defined(TP_HAS_GAMEPLAY_REGISTRATION)
    Project::RegisterGameplayKinds();
#endif
#if defined(TP_HAS_SAMPLES_REGISTRATION)
    Template::RegisterSampleKinds();
#endif
}

Engine::ContentNeeds GameContentNeeds() {
    Engine::ContentNeeds needs;
    // Boot: the container that wires its components, and the component that
    // starts the SDKs and moves on to the saved level.
    needs.boot = {{"MonoDI", "the injection container"},
                  {"SceneProgression", "what loads the next scene"},
                  {"FirstScene", "what leaves the boot scene"}};
    // A level: the container, the controller that runs its phases, and a
    // canvas for the start button and the finish screens.
    needs.levels = {{"MonoDI", "the injection container"},
                    {"LevelController", "what runs the level's phases"},
                    {"Canvas", "the start and finish screens"}};
    // Read at boot for the attribution SDK's app token.
    needs.assets = {{"BrimloPublishingConfig", "BrimloPublishingConfig"}};
    return needs;
}
