// The one random source: PCG32 (XSH-RR output over a 64-bit LCG), written out
// here so that a seed gives the same sequence with every compiler and standard
// library. The standard distributions are not used for the same reason.
#include <cstdint>

#include "engine/replay.h"
#include "platform/random.h"

#include "engine/state.h"

namespace Platform::Random {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;  // odd

struct Pcg32 {
    std::uint64_t state = 0x853c49e6748fea9bULL;

    std::uint32_t Next() {
        std::uint64_t old = state;
        state = old * kMultiplier + kIncrement;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

// The game's sequence and the second one of looks and sounds (pitch
// variation), which the game's draws never shift.
struct Generators {
    Pcg32 game;
    Pcg32 cosmetic;
};

Pcg32& Generator() { return Engine::State::Current().Get<Generators>().game; }

Pcg32& CosmeticGenerator() { return Engine::State::Current().Get<Generators>().cosmetic; }

void SeedGenerator(Pcg32& g, std::uint64_t seed) {
    g.state = 0;
    g.Next();
    g.state += seed;
    g.Next();
}

float RangeOf(std::uint32_t bits, float minInclusive, float maxInclusive) {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out, every
    // step exactly representable as a float.
    float t = static_cast<float>(bits >> 8) * (1.0f / 16777215.0f);
    // The end points themselves, not a rounding error beside them.
    if (t == 0.0f) return minInclusive;
    if (t == 1.0f) return maxInclusive;
    return minInclusive + (maxInclusive - minInclusive) * t;
}

// Uniform in [0, bound) without modulo bias, by rejecting the short tail.
std::uint32_t Below(std::uint32_t bound) {
    std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        std::uint32_t r = Generator().Next();
        if (r >= threshold) return r % bound;
    }
}

}  // namespace

void Seed(std::uint64_t seed) {
    SeedGenerator(Generator(), seed);
    // Another start from the same seed: the golden-ratio step keeps the two
    // sequences apart.
    SeedGenerator(CosmeticGenerator(), seed ^ 0x9E3779B97F4A7C15ULL);
}

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // span fits in 32 bits: at most 2^32 - 1 between two ints.
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + Below(static_cast<std::uint32_t>(span)));
}

float Value() { return RangeOf(Generator().Next(), 0.0f, 1.0f); }

float Range(float minInclusive, float maxInclusive) { return RangeOf(Generator().Next(), minInclusive, maxInclusive); }

float Cosmetic::Range(float minInclusive, float maxInclusive) {
    return RangeOf(CosmeticGenerator().Next(), minInclusive, maxInclusive);
}

}  // namespace Platform::Random

namespace Engine::Replay {

void RandomState(std::uint64_t out[2]) {
    out[0] = Platform::Random::Generator().state;
    out[1] = Platform::Random::CosmeticGenerator().state;
}

void SetRandomState(const std::uint64_t state[2]) {
    Platform::Random::Generator().state = state[0];
    Platform::Random::CosmeticGenerator().state = state[1];
}

}  // namespace Engine::Replay
