#include "gameplay/registration.h"

#include "gameplay/LevelController.h"

namespace _Project {

void RegisterGameplayKinds() {
    Platform::Register<Scripts::Level::LevelController>("LevelController");
}

}  // namespace _Project
