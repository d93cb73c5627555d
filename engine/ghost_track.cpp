/*
 * Packs a run's positions into a compact checksummed byte string and unpacks it again, and gives
 * the game its two hooks for recording and following such a run. Points are rounded to a fixed
 * grid and stored as integer moves from the point before, with equal moves in a row folded into
 * one run. Decoding adds the moves up again and stops at the first thing that does not fit, with a
 * message. The hooks at the end share the TrackLink in the engine's state and never touch the
 * packed form.
 */
#include "engine/ghost_track.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/state.h"

namespace Engine::Replay {
namespace {

constexpr char kTrackMagic[4] = {'T', 'P', 'G', 'T'};

// The cast to an unsigned byte matters: where char is signed, a byte of 0x80 or more would
// otherwise spread its sign over the upper bits and change the sum between platforms.
std::uint32_t TrackChecksum(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// A coordinate in grid units; out of range (or not a number) is 0, which a
// scene never comes near.
std::int64_t TrackUnits(float v) {
    // 1.001 becomes 256.256 and rounds to 256. The test below is written negated so that a NaN,
    // which fails each comparison, also ends as 0.
    double u = std::nearbyint(static_cast<double>(v) * kTrackUnitsPerMetre);
    if (!(std::fabs(u) < 1e12)) return 0;
    return static_cast<std::int64_t>(u);
}

// Seven bits a byte, lowest first, the top bit set while more follow: 300 is written as AC 02.
// Zero still takes one byte.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Folds the sign into the lowest bit so that small moves either way stay short: 0, -1, 1, -2
// become 0, 1, 2, 3.
void PutSvarint(std::string& out, std::int64_t v) {
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

struct TrackReader {
    std::string_view bytes;
    std::size_t at = 0;
    bool Varint(std::uint64_t& v) {
        v = 0;
        // Ten bytes cover 64 bits; a number that still continues after them is refused rather than
        // shifted further.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size()) return false;
            auto b = static_cast<std::uint8_t>(bytes[at++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Svarint(std::int64_t& v) {
        std::uint64_t u;
        if (!Varint(u)) return false;
        // Undoes PutSvarint: 3 gives 1 ^ -1, which is -2.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
};

float FromTrackTrackUnits(std::int64_t u) { return static_cast<float>(static_cast<double>(u) / kTrackUnitsPerMetre); }

}  // namespace

// Rounds just as EncodeTrack does.
Platform::Vector3 OnTrackGrid(Platform::Vector3 p) {
    return {FromTrackTrackUnits(TrackUnits(p.x)), FromTrackTrackUnits(TrackUnits(p.y)),
            FromTrackTrackUnits(TrackUnits(p.z))};
}

std::string EncodeTrack(const Track& track) {
    std::string out(kTrackMagic, 4);
    PutVarint(out, kTrackFormatVersion);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(track.contentHash >> (8 * i)));
    PutVarint(out, track.points.size());
    // The first point is stored as its move from the origin, so it needs no form of its own.
    std::int64_t last[3] = {0, 0, 0};
    std::size_t i = 0;
    while (i < track.points.size()) {
        const Platform::Vector3& p = track.points[i];
        std::int64_t at[3] = {TrackUnits(p.x), TrackUnits(p.y), TrackUnits(p.z)};
        std::int64_t d[3] = {at[0] - last[0], at[1] - last[1], at[2] - last[2]};
        // The same move step after step is one run.
        std::size_t repeat = 1;
        // Follows the end of the run, so each point is compared with the one before it and not
        // with the run's start. X units of 10, 20, 30 after a point at 0 make one run: flags 9,
        // then 2 for the repeats, then the move 10.
        std::int64_t next[3] = {at[0], at[1], at[2]};
        while (i + repeat < track.points.size()) {
            const Platform::Vector3& q = track.points[i + repeat];
            std::int64_t n[3] = {TrackUnits(q.x), TrackUnits(q.y), TrackUnits(q.z)};
            if (n[0] - next[0] != d[0] || n[1] - next[1] != d[1] || n[2] - next[2] != d[2]) break;
            std::memcpy(next, n, sizeof n);
            ++repeat;
        }
        std::uint8_t flags = (d[0] ? 1 : 0) | (d[1] ? 2 : 0) | (d[2] ? 4 : 0) | (repeat > 1 ? 8 : 0);
        out.push_back(static_cast<char>(flags));
        if (repeat > 1) PutVarint(out, repeat - 1);
        for (int c = 0; c < 3; ++c)
            if (d[c]) PutSvarint(out, d[c]);
        std::memcpy(last, next, sizeof next);
        i += repeat;
    }
    // Taken before the four checksum bytes are appended, so it covers the magic and the header
    // too.
    std::uint32_t sum = TrackChecksum(out);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(sum >> (8 * k)));
    return out;
}

std::optional<std::string> DecodeTrack(std::string_view bytes, Track& out) {
    // Cleared first, but a failure further on can leave the points read so far in `out`; use it
    // only when nullopt comes back.
    out = {};
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kTrackMagic, 4) != 0) return "not a track of this game";
    // The shortest track is 18 bytes. This also keeps the subtractions of 4 below from wrapping.
    if (bytes.size() < 4 + 1 + 8 + 1 + 4) return "truncated";
    std::uint32_t stored = 0;
    for (int k = 0; k < 4; ++k)
        stored |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[bytes.size() - 4 + k])) << (8 * k);
    std::string_view body = bytes.substr(0, bytes.size() - 4);
    if (TrackChecksum(body) != stored) return "damaged: its checksum does not match";
    TrackReader r{body, 4};
    std::uint64_t version = 0;
    if (!r.Varint(version)) return "truncated";
    if (version != kTrackFormatVersion)
        return "format version " + std::to_string(version) + ", where this build reads version " +
               std::to_string(kTrackFormatVersion);
    if (r.at + 8 > body.size()) return "truncated";
    for (int i = 0; i < 8; ++i)
        out.contentHash |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(body[r.at++])) << (8 * i);
    std::uint64_t count = 0;
    if (!r.Varint(count)) return "truncated";
    // Checked before the reserve, so that a false count cannot ask for a huge block of memory.
    if (count > kMostTrackPoints)
        return std::to_string(count) + " points, where a track has at most " + std::to_string(kMostTrackPoints);
    out.points.reserve(static_cast<std::size_t>(count));
    std::int64_t at[3] = {0, 0, 0};
    while (out.points.size() < count) {
        if (r.at >= body.size()) return "truncated";
        auto flags = static_cast<std::uint8_t>(body[r.at++]);
        if (flags & ~0x0f) return "damaged: an unknown flag";
        std::uint64_t repeat = 1;
        if (flags & 8) {
            if (!r.Varint(repeat)) return "truncated";
            // The file holds the repeats after the first, so a valid value is below the count.
            // Testing before the increment also keeps the largest 64-bit value from wrapping to 0.
            if (repeat >= count) return "damaged: a run past its count";
            ++repeat;
        }
        std::int64_t d[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            if ((flags & (1 << c)) && !r.Svarint(d[c])) return "truncated";
        // The loop runs only while points are still due, so the subtraction cannot go below zero.
        if (repeat > count - out.points.size()) return "damaged: a run past its count";
        for (std::uint64_t k = 0; k < repeat; ++k) {
            for (int c = 0; c < 3; ++c) {
                // Far beyond any scene: a damaged file, not a track.
                if (std::abs(d[c]) > (std::int64_t{1} << 40) || std::abs(at[c]) > (std::int64_t{1} << 40))
                    return "damaged: a point out of range";
                at[c] += d[c];
            }
            out.points.push_back({FromTrackTrackUnits(at[0]), FromTrackTrackUnits(at[1]), FromTrackTrackUnits(at[2])});
        }
    }
    if (r.at != body.size()) return "damaged: bytes after its last point";
    return std::nullopt;
}

TrackLink& Link() { return State::Current().Get<TrackLink>(); }

}  // namespace Engine::Replay

namespace Platform::Replays {

// A point that is not wanted, or is past the limit, is dropped without a sign to the caller.
// Rounding here keeps the points in memory on the same grid as those read from a file.
void AddTrackPoint(Vector3 position) {
    Engine::Replay::TrackLink& link = Engine::Replay::Link();
    if (!link.recording || link.points.size() >= Engine::Replay::kMostTrackPoints) return;
    link.points.push_back(Engine::Replay::OnTrackGrid(position));
}

// False past the end of the best run, and at once when there is none; `position` is then left as
// it was.
bool BestTrackPoint(std::size_t index, Vector3& position) {
    const Engine::Replay::TrackLink& link = Engine::Replay::Link();
    if (index >= link.best.size()) return false;
    position = link.best[index];
    return true;
}

}  // namespace Platform::Replays
