#pragma once
// The "Share replay" button of the win and lose panels: shares a link that
// plays the level's run again, where the host can share one (the browser);
// elsewhere the button is hidden from the start. Its press changes nothing
// of the game (no click sound: that would draw from the sounds' random
// sequence), so a run replays the same on a host that hides it.
#include "platform/scene.h"
#include "platform/ui.h"

namespace Template::Scripts::UI::WinLose {

class ShareReplay : public Platform::Component {
public:
    // The button this component shows or hides (on the panel's view, which
    // is hidden until the panel shows).
    Platform::Ref<Platform::Button> button;

    void Awake() override;
    // Bound to the button's press.
    void OnShare();

    static void Describe(Platform::ClassBuilder<ShareReplay>& c) { c.Field<&ShareReplay::button>("button"); }
};

}  // namespace Template::Scripts::UI::WinLose
