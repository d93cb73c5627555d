#pragma once
// The one source of randomness, seeded by the runner, so a run with a given
// seed and input replays exactly.
#include <cstdint>

namespace Platform::Random {
void Seed(std::uint64_t seed);
// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Uniform float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
float Value();  // [0, 1]

// A second sequence from the same seed, for draws that only decorate (the
// pitch of a sound): they leave the game's own sequence as it is, so that
// switching the sound off changes nothing else in a run.
namespace Cosmetic {
float Range(float minInclusive, float maxInclusive);
}
}  // namespace Platform::Random
