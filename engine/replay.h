#pragma once
// Recordings of level runs: what is needed to play one again, step for step,
// and to notice when the replay is no longer the same run.
//
// A recording holds the state a level started from (the seed and both
// random generators, the saved values, the game's screen, the scene), the
// build and a hash of the content it was played with, the input the game was given
// in every step, a checksum of the game's state after every kStepsPerCheck
// steps (a second of play) and at the end, and the run's result.
//
// The file, little-endian, integers as LEB128 varints (signed ones zigzag):
//   "TPRP"  varint format version (1)
//   string build   u64 content hash   u64 seed   u64 x 2 random states
//   svarint scene   string scene name   varint game width, height
//   byte insets flag (1: four float32 follow: left, bottom, right, top)
//   varint saved values, each: string name, svarint value
//   varint steps, then runs until they add up: varint repeat, byte flags
//     (1 went down, 2 went up, 4 held, 8 x moves, 16 y moves, 32 keys),
//     [svarint dx] [svarint dy] in quarter pixels, [varint n, n bytes of
//     key << 3 | state (1 held, 2 went down, 4 went up)]; the step is
//     repeated `repeat` times (a steady drag is one run)
//   varint checks, each kParts u16; then the final check (kParts u16)
//   byte outcome (0 unfinished, 1 win, 2 loss), svarint cleaned, dirty,
//   payout, balance
//   u32 FNV-1a of every byte before it
// A string is a varint length and that many bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/world.h"

namespace Engine::Replay {

inline constexpr std::uint32_t kFormatVersion = 1;
// Nothing we write comes near these; they bound what a hostile file costs.
inline constexpr std::size_t kMostBytes = 1 << 20;
inline constexpr std::uint32_t kMostSteps = 60 * 60 * 60;  // an hour of play
inline constexpr std::size_t kMostText = 256;
inline constexpr std::size_t kMostSavedValues = 64;
inline constexpr int kStepsPerCheck = 60;
// Pointer positions reach the game in steps of a quarter of a reference
// pixel, so a recording can hold them exactly (Session quantises them).
inline constexpr float kPointerUnitsPerPixel = 4.0f;

// The parts of the game's state a checksum covers, each hashed apart so a
// divergence can say what differed.
enum Part : std::uint8_t { Positions, Objects, Random, Clock, Saved, kParts };
const char* PartName(int part);

struct Check {
    std::array<std::uint16_t, kParts> parts{};
    bool operator==(const Check&) const = default;
};

enum class Outcome : std::uint8_t { Unfinished, Win, Loss };

struct Result {
    Outcome outcome = Outcome::Unfinished;
    std::int32_t cleaned = 0, dirty = 0, payout = 0, balance = 0;
    bool operator==(const Result&) const = default;
};
// "win, cleaned 25/31, payout 150, balance 150"
std::string Describe(const Result& result);

// The input of one step as the game was given it: pointer in quarter reference
// pixels, keys as 1 held | 2 went down | 4 went up.
struct StepInput {
    bool held = false, down = false, up = false;
    std::int32_t x = 0, y = 0;
    std::array<std::uint8_t, static_cast<int>(Platform::Key::Count)> keys{};
    bool operator==(const StepInput&) const = default;
};
StepInput FromEvents(const InputEvents& events);
void ToEvents(const StepInput& step, InputEvents& events);
// A position as the game may see it: on the quarter-pixel grid.
float Quantise(float pixels);

struct Recording {
    std::string build;
    std::uint64_t contentHash = 0;
    std::uint64_t seed = 0;
    std::uint64_t random[2] = {0, 0};
    std::int32_t scene = 0;
    std::string sceneName;
    std::int32_t width = 540, height = 960;
    World::Insets insets;
    std::vector<std::pair<std::string, std::int32_t>> saved;
    std::vector<StepInput> steps;
    std::vector<Check> checks;
    Check final;
    Result result;
};

std::string Encode(const Recording& recording);
// The recording in bytes, or what is wrong with them ("truncated at byte
// 212 (in the input of step 1,200)", "damaged: its checksum does not match").
std::optional<std::string> Decode(std::string_view bytes, Recording& out);

// URL-safe base64 without padding, for links (#replay=...).
std::string ToLinkText(std::string_view bytes);
std::optional<std::string> FromLinkText(std::string_view text, std::string& bytes);

// Objects with this tag are shown on some hosts only (a button to share a
// run where the host can): a check leaves them and what they hold out.
inline constexpr const char* kHostOnlyTag = "HostOnly";
// Objects that show something of another run (the ghost of a best run) and
// hold nothing of this one's state: left out of the checks the same way.
inline constexpr const char* kLookOnlyTag = "LookOnly";

// The checksum of the world's state now. framesSinceStart counts the steps
// of the run; skip (the session's pause overlay) is left out.
Check StateCheck(const World& world, long framesSinceStart, const Platform::GameObject* skip);

// A hash of every file under the content folder, sorted by path; JSON files
// with the whitespace between tokens left out, so the browser's packed copy
// hashes as the folder it was made from. 0 when the folder cannot be read.
std::uint64_t ContentHash(const std::string& dir);

// What this build calls itself in a recording.
std::string BuildName();

// Sharing (platform/replays.h): whether the host can, and a request made by
// the game during a step, which the session takes after the step.
void SetSharingAvailable(bool available);
bool TakeShareRequest();

// Where the random generators stand (engine/random.cpp).
void RandomState(std::uint64_t out[2]);
void SetRandomState(const std::uint64_t state[2]);

}  // namespace Engine::Replay
