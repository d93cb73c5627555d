#pragma once
// Sharing the level run being played: a host that can (the browser, with the
// system's share sheet or the clipboard) hands a link that plays it again.
#include <cstddef>

#include "platform/math.h"

namespace Platform::Replays {
// Whether this host can share a run; a button to share is shown only then.
bool CanShare();
// Asks for the run so far to be shared, at the end of the current step.
// Does nothing where CanShare() is false.
void ShareRun();

// The track of the run being played, for a ghost of it in later runs: the
// game adds where the object it follows stands at each step of play. Kept
// with the level's best run when that is a win; nothing is taken in a
// replay.
void AddTrackPoint(Vector3 position);
// Where that object stood at step `index` of play (0 the first) in the
// level's best win; false when there is none to follow: no win yet, a win
// with other content, past its end, or a replay playing.
bool BestTrackPoint(std::size_t index, Vector3& position);
}  // namespace Platform::Replays
