#pragma once
// Sharing the level run being played: a host that can (the browser, with the
// system's share sheet or the clipboard) hands a link that plays it again.
namespace Platform::Replays {
// Whether this host can share a run; a button to share is shown only then.
bool CanShare();
// Asks for the run so far to be shared, at the end of the current step.
// Does nothing where CanShare() is false.
void ShareRun();
}  // namespace Platform::Replays
