#include "app/registration.h"

#include "composition/registration.h"
#include "engine/registration.h"
#include "flow/registration.h"
#include "gameplay/registration.h"
#include "services/registration.h"
#include "samples/registration.h"

// Each game library registers its own kinds.
void RegisterAllKinds() {
    Engine::RegisterEngineKinds();
    Template::RegisterCompositionKinds();
    Template::RegisterServicesKinds();
    Template::RegisterFlowKinds();
    Project::RegisterGameplayKinds();
    Template::RegisterSampleKinds();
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
