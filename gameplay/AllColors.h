#pragma once
// Paints the shared materials of the paste, the gum, the teeth and the saws
// in the colours of the level's colour set, on its first frame and on every
// frame after, so a change of the set shows in the next frame.
#include "composition/InjectedMono.h"
#include "gameplay/LevelController.h"
#include "platform/rendering.h"

namespace Project::Scripts::Colors {

class AllColors : public Template::Scripts::DI::InjectedMono {
public:
    void Start() override { ApplyColors(); }
    void Update() override { ApplyColors(); }

    static void Describe(Platform::ClassBuilder<AllColors>& c);

private:
    // Reads the set anew each time; a missing reference stops it there, with
    // the steps before it applied.
    void ApplyColors();

    Platform::Ref<Platform::Material> _rendererPaste;
    Platform::Ref<Platform::MeshRenderer> _rendererGum;
    Platform::Ref<Platform::Material> _rendererHealthyTooth;
    Platform::Ref<Platform::Material> _rendererMediumTooth;
    Platform::Ref<Platform::Material> _rendererSaw;
    Platform::Ref<Platform::Material> _paste;
    Platform::Ref<Level::LevelController> _levelController;
};

}  // namespace Project::Scripts::Colors
