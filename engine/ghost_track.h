#pragma once
// The track of a level's best run: where the object the game follows stood
// at every step of play, so that a ghost of that run can be drawn beside the
// player's without playing the run again. Kept beside the best
// recording as "best-<build index>.track", for wins only.
//
// The file, little-endian, integers as LEB128 varints (signed ones zigzag):
//   "TPGT"  varint format version (1)   u64 content hash
//   varint points, then runs until they add up: byte flags (1 x moves,
//     2 y moves, 4 z moves, 8 repeated), [varint repeat - 1 when repeated],
//     [svarint dx] [svarint dy] [svarint dz] in 1/kTrackUnitsPerMetre of a
//     scene unit: the step's move, `repeat` times (an object held on its lane
//     costs two bytes a step of play, a stretch of the same move one run)
//   u32 FNV-1a of every byte before it
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace Engine::Replay {

inline constexpr std::uint32_t kTrackFormatVersion = 1;
// A quarter of a centimetre in a lane 2 units wide: finer than a pixel.
inline constexpr float kTrackUnitsPerMetre = 256.0f;
// As many points as a recording has steps at most (an hour of play).
inline constexpr std::size_t kMostTrackPoints = 60 * 60 * 60;

struct Track {
    std::uint64_t contentHash = 0;
    std::vector<Platform::Vector3> points;
};

inline std::string TrackName(int scene) { return "best-" + std::to_string(scene) + ".track"; }

// A point as a track holds it: on its grid.
Platform::Vector3 OnTrackGrid(Platform::Vector3 p);

std::string EncodeTrack(const Track& track);
// The track in bytes, or what is wrong with them.
std::optional<std::string> DecodeTrack(std::string_view bytes, Track& out);

// Where the session and the game meet over tracks (Platform::Replays): the
// points of the run being recorded, and the level's best win to follow.
// Part of the engine's state, set by the session at each level's load.
struct TrackLink {
    // Points are taken only while a run is recorded (not in a replay, not
    // in the boot scene), up to the room set aside at the level's load and
    // then on to kMostTrackPoints.
    bool recording = false;
    std::vector<Platform::Vector3> points;
    // The level's best win, empty when there is none to show.
    std::vector<Platform::Vector3> best;
};
TrackLink& Link();

}  // namespace Engine::Replay
