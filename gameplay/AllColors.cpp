/*
 * Copies six colours from the level's set onto materials: five are held directly, the gum's is
 * reached through a renderer. Start and Update run the same pass.
 */
#include "gameplay/AllColors.h"

namespace Project::Scripts::Colors {

void AllColors::Describe(Platform::ClassBuilder<AllColors>& c) {
    c.Base<Template::Scripts::DI::InjectedMono>();
    c.Field<&AllColors::_rendererPaste>("_rendererPaste");
    c.Field<&AllColors::_rendererGum>("_rendererGum");
    c.Field<&AllColors::_rendererHealthyTooth>("_rendererHealthyTooth");
    c.Field<&AllColors::_rendererMediumTooth>("_rendererMediumTooth");
    c.Field<&AllColors::_rendererSaw>("_rendererSaw");
    c.Field<&AllColors::_paste>("_paste");
    c.Field<&AllColors::_levelController>("_levelController");
}

void AllColors::ApplyColors() {
    // Follows the controller to its set on each call, so no pointer to the set is kept between
    // steps.
    auto set = [this]() -> const ColorSystem& { return *_levelController->allObjectsColor; };
    _rendererPaste->SetColor(set().pasteColor);
    // A renderer may have no material. The throw then comes after the paste colour is written and
    // before the teeth, the saw and _paste.
    Platform::Material* gum = _rendererGum->SharedMaterial();
    if (!gum) throw Platform::MissingReferenceError("material (the shared material of _rendererGum)", false, this);
    gum->SetColor(set().gumColor);
    _rendererHealthyTooth->SetColor(set().healthyToothColor);
    _rendererMediumTooth->SetColor(set().mediumToothColor);
    _rendererSaw->SetColor(set().sawColor);
    _paste->SetColor(set().paste);
}

}  // namespace Project::Scripts::Colors
