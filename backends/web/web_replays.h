#pragma once
// Recordings in the page: the kept runs in localStorage, a run shared as a
// link, and a replay from a link (#replay=...) or from a file dropped on the
// page.
//
// Kept runs. The session keeps its runs in the in-memory file system's
// /data/replays (engine/replay_store.h); each file is mirrored into
// localStorage as "<product>/replays/<name>" in the link's text (URL-safe
// base64), restored before the session opens them. Only names the store
// itself makes are restored: a stored item can never name another path.
//
// Links. "Share replay" (flow/ShareReplay.h) hands the run so far to the
// system's share sheet (navigator.share) or, without one, copies the link
// (navigator.clipboard), and says so on the page. The link is this page's
// address with "#replay=" and the recording. Opening one plays it instead of
// the saved game, then offers to play the level. A link or file that cannot
// be played (damaged, cut short, too long, not a recording) says why on the
// page and the game starts as it would have without it; the saved game is
// not touched either way.
#include <optional>
#include <string>

#include "engine/replay_store.h"

namespace WebBackend {

inline constexpr const char* kReplayFolder = "/data/replays";

// Copies the kept runs from localStorage into kReplayFolder.
void RestoreReplays();
// Mirrors what the store wrote or removed.
void MirrorReplays(const Engine::Replay::Store::Changes& changes);

// The recording of the page's #replay= link, when it has one: its bytes, or
// why it cannot be one.
std::optional<std::string> ReplayFromLink(std::string& bytes, bool& present);

// Hands the link of a recording to the share sheet or the clipboard.
void ShareLink(const std::string& bytes, const Engine::Replay::Recording& run);

// A short message over the game, gone after a few seconds or a tap.
void Notice(const std::string& text);

}  // namespace WebBackend
