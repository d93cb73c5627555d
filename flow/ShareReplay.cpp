/*
 * Hides the share button where the host cannot share, and passes its press to the replay platform.
 */
#include "flow/ShareReplay.h"

#include "platform/replays.h"

namespace Template::Scripts::UI::WinLose {

void ShareReplay::Awake() {
    if (!Platform::Replays::CanShare()) button->GetGameObject().SetActive(false);
}

void ShareReplay::OnShare() { Platform::Replays::ShareRun(); }

}  // namespace Template::Scripts::UI::WinLose
