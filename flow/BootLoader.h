#pragma once
// Stand-in for the boot sequence until it exists: loads the first level on
// the boot scene's first frame.
#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts {

class BootLoader : public Platform::Component {
public:
    void Start() override {
        if (Platform::Scenes::Count() > 1) Platform::Scenes::Load(1);
    }
};

}  // namespace Template::Scripts
