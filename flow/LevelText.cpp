/*
 * Writes the level caption once; a level number that changes later in the scene does not reach the
 * label.
 */
#include "flow/LevelText.h"

#include <string>

#include "composition/Markers.h"
#include "flow/SceneProgression.h"

namespace Template::Scripts::UI::Helpers {

void LevelText::Describe(Platform::ClassBuilder<LevelText>& c) {
    c.Base<DI::InjectedMono>();
    c.Field<&LevelText::_usePrefix>("_usePrefix");
    c.Point<&LevelText::_text, DI::Get>("_text");
}

void LevelText::OnSyncStart() {
    // With nothing stored the number is 1, giving "LEVEL 1" or a bare "1".
    std::string number = std::to_string(_sceneProgression->TotalFinishedScenes());
    _text->SetText(_usePrefix ? "LEVEL " + number : number);
}

}  // namespace Template::Scripts::UI::Helpers
