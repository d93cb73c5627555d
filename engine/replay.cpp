// Recordings of level runs: the file format, its reader with every bound
// checked, the link text, the state checksum and the content hash.
#include "engine/replay.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/preferences.h"
#include "engine/product.h"
#include "engine/regular_file.h"
#include "platform/replays.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Engine::Replay {
namespace {

// Encode writes these four bytes first, with no terminator, and Decode compares them before it
// looks at the version or the checksum.
constexpr char kMagic[4] = {'T', 'P', 'R', 'P'};
// Positions beyond this many quarter pixels (a quarter of a million pixels)
// are no screen's: a file that reaches them is refused.
constexpr std::int64_t kMostUnits = 1 << 20;
// The first three bits are button states as they stand in the step. The last three say which
// fields follow the flags byte, in the order x, y, keys. ReadSteps refuses any other bit, so a new
// one needs a new format version.
constexpr std::uint8_t kDown = 1, kUp = 2, kHeld = 4, kMovesX = 8, kMovesY = 16, kKeys = 32;
// A key's index shares one byte with its three state bits, which leaves five bits: the count can't
// pass 32 without a change to the format.
constexpr int kKeyCount = static_cast<int>(Platform::Key::Count);

constexpr std::uint64_t kFnvOffset = 1469598103934665603ULL, kFnvPrime = 1099511628211ULL;

// FNV-1a over the bytes, used for the four checksum bytes that end a recording. The loop takes
// unsigned chars, as a signed one would spread its sign over the upper bits and give another sum.
std::uint32_t Fnv32(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// A running 64-bit hash. Words go in low byte first whatever the host's byte order, so that
// machines of different kinds get the same hash from the same state.
struct Hash64 {
    std::uint64_t h = kFnvOffset;
    void Byte(std::uint8_t b) { h = (h ^ b) * kFnvPrime; }
    void Word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    // Minus zero equals zero in the comparison, so both are hashed with the bits of plus zero.
    void Float(float f) { Word(std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f)); }
    void Text(std::string_view s) {
        // The length goes in first, so that "ab" then "c" hashes differently from "a" then "bc".
        Word(static_cast<std::uint32_t>(s.size()));
        for (unsigned char c : s) Byte(c);
    }
    // Xors the four 16-bit quarters, so that each bit of the hash still has a say:
    // 0x0001000200030004 folds to 1 ^ 2 ^ 3 ^ 4 = 4.
    std::uint16_t Fold() const { return static_cast<std::uint16_t>(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)); }
};

// ---------------------------------------------------------------- writing

struct Writer {
    std::string out;
    void Byte(std::uint8_t b) { out.push_back(static_cast<char>(b)); }
    // Seven bits a byte, lowest first, with the top bit set on each byte but the last. 300 becomes
    // 0xAC 0x02, and zero still takes one byte.
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            Byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<std::uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Reader::Signed undoes it.
    void Signed(std::int64_t v) { Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    void Fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length in bytes, then the bytes themselves. Reader::Text refuses more than kMostText, so
    // Encode cuts its texts before they come here.
    void Text(std::string_view s) {
        Varint(s.size());
        out.append(s);
    }
    // No count is written: the number of parts belongs to the format, and Reader::CheckOf reads as
    // many back.
    void CheckOf(const Check& c) {
        for (std::uint16_t p : c.parts) Fixed(p, 2);
    }
};

// The change from one step to the next, as one run of the stream stores it.
struct Change {
    // The buttons are kept as they are, the pointer as a difference and the keys as new states. A
    // pointer gliding at a steady pace thus gives equal changes, which Encode joins into one run.
    std::uint8_t flags = 0;
    std::int32_t dx = 0, dy = 0;
    // A key's state has three bits, 0 to 7, so 0xff can't be mistaken for one.
    std::array<std::uint8_t, kKeyCount> keys{};  // 0xff: unchanged
    bool operator==(const Change&) const = default;
};

// The exact inverse of what ReadSteps does with one run. From x 10 to x 14 it gives dx 4 and sets
// kMovesX; a dx of zero leaves the bit clear and costs no byte.
Change ChangeBetween(const StepInput& before, const StepInput& now) {
    Change c;
    c.flags = static_cast<std::uint8_t>((now.down ? kDown : 0) | (now.up ? kUp : 0) | (now.held ? kHeld : 0));
    c.dx = now.x - before.x;
    c.dy = now.y - before.y;
    if (c.dx) c.flags |= kMovesX;
    if (c.dy) c.flags |= kMovesY;
    c.keys.fill(0xff);
    for (int k = 0; k < kKeyCount; ++k)
        if (now.keys[k] != before.keys[k]) {
            c.keys[k] = now.keys[k];
            c.flags |= kKeys;
        }
    return c;
}

// Writes the repeat count, the flags and then the fields the flags announce. ReadSteps takes them
// in the same order, so the two must change together.
void WriteRun(Writer& w, const Change& c, std::uint32_t repeat) {
    w.Varint(repeat);
    w.Byte(c.flags);
    if (c.flags & kMovesX) w.Signed(c.dx);
    if (c.flags & kMovesY) w.Signed(c.dy);
    if (c.flags & kKeys) {
        // The reader has to know how many key bytes follow, so the changed keys are counted before
        // they are written. Key 5 in state 3 then goes out as 5 << 3 | 3 = 43.
        int n = 0;
        for (std::uint8_t k : c.keys) n += k != 0xff;
        w.Varint(static_cast<std::uint64_t>(n));
        for (int k = 0; k < kKeyCount; ++k)
            if (c.keys[k] != 0xff) w.Byte(static_cast<std::uint8_t>(k << 3 | c.keys[k]));
    }
}

// ---------------------------------------------------------------- reading

class Reader {
public:
    explicit Reader(std::string_view bytes) : _bytes(bytes) {}

    bool Failed() const { return _error.has_value(); }
    const std::optional<std::string>& Error() const { return _error; }
    std::size_t At() const { return _at; }
    // Names the section being read, for the error messages; it holds until the next call.
    void Within(std::string what) { _what = std::move(what); }
    // A later failure is mostly a result of the first, so the first message stays. The position is
    // where reading stands now, just after the value that was refused.
    void Fail(const std::string& why) {
        if (!_error) _error = why + " at byte " + std::to_string(_at) + " (" + _what + ")";
    }

    std::uint8_t Byte() {
        if (Failed()) return 0;
        if (_at >= _bytes.size()) {
            // Decode looks for "truncated" at the start of the message to tell a file cut short
            // from a damaged one. Keep the word first.
            _error = "truncated at byte " + std::to_string(_at) + " (" + _what + ")";
            return 0;
        }
        return static_cast<std::uint8_t>(_bytes[_at++]);
    }
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        // Shifts 0 to 63 make ten bytes at most, enough for 64 bits. A tenth byte that still asks
        // for another ends in the failure below.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = Byte();
            if (Failed()) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        Fail("a number longer than 64 bits");
        return 0;
    }
    std::int64_t Signed() {
        std::uint64_t v = Varint();
        // The lowest bit picks a mask of all zeros or all ones: 3 gives 1 ^ -1 = -2, and 4 gives 2
        // ^ 0 = 2.
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    // A signed number that must lie in [lo, hi].
    std::int64_t Bounded(std::int64_t lo, std::int64_t hi) {
        std::int64_t v = Signed();
        if (!Failed() && (v < lo || v > hi)) Fail(std::to_string(v) + " is out of range");
        return Failed() ? 0 : v;
    }
    // Counts from the file size reservations and loops, so each caller gives a ceiling and gets 0
    // when the file claims more.
    std::uint64_t Count(std::uint64_t most) {
        std::uint64_t v = Varint();
        if (!Failed() && v > most) Fail(std::to_string(v) + " is more than the " + std::to_string(most) + " allowed");
        return Failed() ? 0 : v;
    }
    // Lowest byte first, as Writer::Fixed puts them. If the bytes run out midway the result is a
    // partial number, so check Failed before using it.
    std::uint64_t Fixed(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return v;
    }
    std::string Text() {
        std::uint64_t n = Count(kMostText);
        if (Failed()) return {};
        // Compares with what is left instead of adding n to the position; _at never passes the
        // size, so the subtraction can't wrap.
        if (n > _bytes.size() - _at) {
            // Reports the end of the bytes, where the text breaks off, not the place where it
            // began.
            _error = "truncated at byte " + std::to_string(_bytes.size()) + " (" + _what + ")";
            return {};
        }
        std::string s(_bytes.substr(_at, n));
        _at += n;
        return s;
    }
    float Float() {
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(Fixed(4)));
        // The bits can spell infinity or NaN, which would spread through any sum made with them.
        // The value is still returned, with the failure set.
        if (!Failed() && !std::isfinite(f)) Fail("a number that is not finite");
        return f;
    }
    Check CheckOf() {
        Check c;
        for (auto& p : c.parts) p = static_cast<std::uint16_t>(Fixed(2));
        return c;
    }

private:
    std::string_view _bytes;
    std::size_t _at = 0;
    std::string _what = "header";
    std::optional<std::string> _error;
};

// Puts a comma before a digit when the digits left, itself included, are a multiple of three:
// 1234567 becomes 1,234,567. The test of i keeps 123 from starting with a comma.
std::string Thousands(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Unfolds the runs into whole steps, one StepInput each. A false return comes with an error in the
// reader.
bool ReadSteps(Reader& r, Recording& out) {
    r.Within("the step count");
    std::uint64_t total = r.Count(kMostSteps);
    if (r.Failed()) return false;
    out.steps.clear();
    // The total has passed kMostSteps by now, so a forged count can't ask for endless memory.
    out.steps.reserve(total);
    // Encode measures its first change from a default StepInput too; the two starting points must
    // stay the same.
    StepInput current;
    while (out.steps.size() < total) {
        r.Within("the input of step " + Thousands(out.steps.size() + 1));
        std::uint64_t repeat = r.Varint();
        if (r.Failed()) return false;
        // A run of zero would add no step, and one longer than the remainder would push the steps
        // past the announced total.
        if (repeat == 0 || repeat > total - out.steps.size()) {
            r.Fail("a run of " + std::to_string(repeat) + " steps where " + std::to_string(total - out.steps.size()) +
                   " are left");
            return false;
        }
        std::uint8_t flags = r.Byte();
        if (flags & ~(kDown | kUp | kHeld | kMovesX | kMovesY | kKeys)) {
            r.Fail("unknown input flags " + std::to_string(flags));
            return false;
        }
        // One step may cross the whole permitted range, from -kMostUnits to kMostUnits, hence
        // twice the limit. Without the flag there is no field to read, and the difference is zero.
        std::int64_t dx = flags & kMovesX ? r.Bounded(-2 * kMostUnits, 2 * kMostUnits) : 0;
        std::int64_t dy = flags & kMovesY ? r.Bounded(-2 * kMostUnits, 2 * kMostUnits) : 0;
        std::array<std::uint8_t, kKeyCount> keys;
        keys.fill(0xff);
        if (flags & kKeys) {
            std::uint64_t n = r.Count(kKeyCount);
            for (std::uint64_t i = 0; i < n && !r.Failed(); ++i) {
                std::uint8_t b = r.Byte();
                int key = b >> 3;
                // Index 0 is refused as well: FromEvents fills the states from 1 on. If a key is
                // listed twice, the later byte wins.
                if (key <= 0 || key >= kKeyCount) {
                    r.Fail("an unknown key " + std::to_string(key));
                    break;
                }
                keys[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(b & 7);
            }
        }
        if (r.Failed()) return false;
        // The difference is applied anew in each step of the run: from x 10, a run of three with
        // dx 4 gives 14, 18 and 22. Buttons and keys just take the same states again.
        for (std::uint64_t i = 0; i < repeat; ++i) {
            current.down = flags & kDown;
            current.up = flags & kUp;
            current.held = flags & kHeld;
            // Added in 64 bits and checked before the narrowing below, so the position can't
            // overflow. The check must be made in each step, as a small difference repeated often
            // enough also runs off.
            std::int64_t x = current.x + dx, y = current.y + dy;
            if (x < -kMostUnits || x > kMostUnits || y < -kMostUnits || y > kMostUnits) {
                r.Fail("the pointer leaves the screen by far in step " + Thousands(out.steps.size() + 1));
                return false;
            }
            current.x = static_cast<std::int32_t>(x);
            current.y = static_cast<std::int32_t>(y);
            for (int k = 0; k < kKeyCount; ++k)
                if (keys[k] != 0xff) current.keys[k] = keys[k];
            out.steps.push_back(current);
        }
    }
    return true;
}

}  // namespace

// The index is a part's place in Check::parts; anything else gives "?" rather than a null pointer.
const char* PartName(int part) {
    switch (part) {
        case Positions: return "the objects' positions";
        case Objects: return "the objects and texts shown";
        case Random: return "the random source";
        case Clock: return "the game's clock";
        case Saved: return "the saved values";
        default: return "?";
    }
}

// One line such as "win, cleaned 3/5, payout 10, balance 60". An outcome that is neither win nor
// loss reads as unfinished.
std::string Describe(const Result& r) {
    const char* outcome = r.outcome == Outcome::Win ? "win" : r.outcome == Outcome::Loss ? "loss" : "unfinished";
    return std::string(outcome) + ", cleaned " + std::to_string(r.cleaned) + "/" + std::to_string(r.dirty) +
           ", payout " + std::to_string(r.payout) + ", balance " + std::to_string(r.balance);
}

// Rounds to the nearest unit a recording can hold: at quarter pixels, 10.3 is 41.2 units, rounds
// to 41 and comes back as 10.25. The clamp keeps to the range ReadSteps accepts.
float Quantise(float pixels) {
    // A NaN would pass through the clamp, and FromEvents could not turn it into an integer with a
    // defined result.
    if (!std::isfinite(pixels)) return 0.0f;
    float units = std::nearbyint(
        std::clamp(pixels * kPointerUnitsPerPixel, -static_cast<float>(kMostUnits), static_cast<float>(kMostUnits)));
    return units / kPointerUnitsPerPixel;
}

// Turns a frame's input into the form that is stored. Each key packs three bits: 1 held, 2 went
// down, 4 went up. More than one can be set, as 3 for a key pressed in this frame and still held.
StepInput FromEvents(const InputEvents& e) {
    StepInput s;
    s.held = e.pointerHeld;
    s.down = e.pointerWentDown;
    s.up = e.pointerWentUp;
    s.x = static_cast<std::int32_t>(Quantise(e.pointer.x) * kPointerUnitsPerPixel);
    s.y = static_cast<std::int32_t>(Quantise(e.pointer.y) * kPointerUnitsPerPixel);
    for (int k = 1; k < kKeyCount; ++k)
        s.keys[k] =
            static_cast<std::uint8_t>((e.keys[k] ? 1 : 0) | (e.keysWentDown[k] ? 2 : 0) | (e.keysWentUp[k] ? 4 : 0));
    return s;
}

// Undoes FromEvents: x 41 becomes 10.25 pixels, and a key state of 3 sets held and went down. It
// overwrites the pointer and key fields and leaves the rest of the events as they were.
void ToEvents(const StepInput& s, InputEvents& e) {
    e.pointerHeld = s.held;
    e.pointerWentDown = s.down;
    e.pointerWentUp = s.up;
    e.pointer = {static_cast<float>(s.x) / kPointerUnitsPerPixel, static_cast<float>(s.y) / kPointerUnitsPerPixel};
    for (int k = 0; k < kKeyCount; ++k) {
        e.keys[k] = s.keys[k] & 1;
        e.keysWentDown[k] = s.keys[k] & 2;
        e.keysWentUp[k] = s.keys[k] & 4;
    }
}

// Decode and Parse read these fields back in the same order, so a change here needs one there and
// a new kFormatVersion. Texts and saved values are cut to the reader's limits; steps, checks,
// scene and screen size go in as given.
std::string Encode(const Recording& rec) {
    Writer w;
    w.out.reserve(256 + rec.steps.size() / 4 + rec.checks.size() * kParts * 2);
    w.out.append(kMagic, 4);
    // Stands right behind the magic, so that Decode can turn away another version before it reads
    // anything that may be laid out differently.
    w.Varint(kFormatVersion);
    w.Text(rec.build.substr(0, kMostText));
    w.Fixed(rec.contentHash, 8);
    w.Fixed(rec.seed, 8);
    w.Fixed(rec.random[0], 8);
    w.Fixed(rec.random[1], 8);
    w.Signed(rec.scene);
    w.Text(rec.sceneName.substr(0, kMostText));
    w.Varint(static_cast<std::uint64_t>(rec.width));
    w.Varint(static_cast<std::uint64_t>(rec.height));
    const World::Insets& in = rec.insets;
    // Without insets one zero byte does; with them it is a one and four floats, 17 bytes.
    bool insets = in.left != 0 || in.bottom != 0 || in.right != 0 || in.top != 0;
    w.Byte(insets ? 1 : 0);
    if (insets)
        for (float f : {in.left, in.bottom, in.right, in.top}) w.Fixed(std::bit_cast<std::uint32_t>(f), 4);
    std::size_t saved = std::min(rec.saved.size(), kMostSavedValues);
    w.Varint(saved);
    for (std::size_t i = 0; i < saved; ++i) {
        w.Text(rec.saved[i].first.substr(0, kMostText));
        w.Signed(rec.saved[i].second);
    }
    w.Varint(rec.steps.size());
    // Equal neighbouring changes are gathered in pending and written when a different one comes:
    // changes A A A B make a run of three and a run of one.
    StepInput before;
    Change pending;
    std::uint32_t repeat = 0;
    for (const StepInput& step : rec.steps) {
        Change c = ChangeBetween(before, step);
        before = step;
        if (repeat > 0 && c == pending) {
            ++repeat;
            continue;
        }
        // The repeat count is zero before the first step, when there is no pending run to write.
        if (repeat > 0) WriteRun(w, pending, repeat);
        pending = c;
        repeat = 1;
    }
    // The loop writes a run when the next one starts, so the last is still waiting here. Without
    // steps there is none.
    if (repeat > 0) WriteRun(w, pending, repeat);
    w.Varint(rec.checks.size());
    for (const Check& c : rec.checks) w.CheckOf(c);
    // The final check follows the counted ones and is not part of their count.
    w.CheckOf(rec.final);
    w.Byte(static_cast<std::uint8_t>(rec.result.outcome));
    for (std::int32_t v : {rec.result.cleaned, rec.result.dirty, rec.result.payout, rec.result.balance}) w.Signed(v);
    // The sum covers all bytes so far, magic included, and is worked out before its own four are
    // appended. It must stay last, since Decode takes it from the end.
    w.Fixed(Fnv32(w.out), 4);
    // A member is not moved out by a plain return, so without the move the whole text would be
    // copied.
    return std::move(w.out);
}

namespace {

// Reads what follows the magic and the version, which Decode has already taken. On an error rec is
// left half filled, so Decode passes a scratch recording.
std::optional<std::string> Parse(Reader& r, std::size_t end, Recording& rec) {
    rec.build = r.Text();
    rec.contentHash = r.Fixed(8);
    rec.seed = r.Fixed(8);
    rec.random[0] = r.Fixed(8);
    rec.random[1] = r.Fixed(8);
    r.Within("the scene");
    rec.scene = static_cast<std::int32_t>(r.Bounded(0, 1 << 20));
    rec.sceneName = r.Text();
    r.Within("the screen");
    rec.width = static_cast<std::int32_t>(r.Count(1 << 15));
    rec.height = static_cast<std::int32_t>(r.Count(1 << 15));
    // Count accepts zero, so the lower bound is checked here.
    if (!r.Failed() && (rec.width < 1 || rec.height < 1)) r.Fail("an empty screen");
    std::uint8_t insets = r.Byte();
    if (insets > 1) r.Fail("an unknown insets flag");
    if (insets == 1) {
        rec.insets.left = r.Float();
        rec.insets.bottom = r.Float();
        rec.insets.right = r.Float();
        rec.insets.top = r.Float();
    }
    r.Within("the saved values");
    std::uint64_t saved = r.Count(kMostSavedValues);
    // Stopping at the first failure spares the loop from adding blank entries up to the announced
    // count.
    for (std::uint64_t i = 0; i < saved && !r.Failed(); ++i) {
        std::string name = r.Text();
        auto value = static_cast<std::int32_t>(r.Bounded(INT32_MIN, INT32_MAX));
        rec.saved.emplace_back(std::move(name), value);
    }
    if (r.Failed() || !ReadSteps(r, rec)) return r.Error();
    r.Within("the checks");
    // A check a second, and one to spare.
    std::uint64_t checks = r.Count(rec.steps.size() / kStepsPerCheck + 1);
    rec.checks.reserve(checks);
    for (std::uint64_t i = 0; i < checks && !r.Failed(); ++i) rec.checks.push_back(r.CheckOf());
    rec.final = r.CheckOf();
    r.Within("the result");
    std::uint8_t outcome = r.Byte();
    // The value is cast even when refused, but the Failed test below returns before anyone uses
    // it.
    if (outcome > 2) r.Fail("an unknown outcome " + std::to_string(outcome));
    rec.result.outcome = static_cast<Outcome>(outcome);
    rec.result.cleaned = static_cast<std::int32_t>(r.Bounded(INT32_MIN, INT32_MAX));
    rec.result.dirty = static_cast<std::int32_t>(r.Bounded(INT32_MIN, INT32_MAX));
    rec.result.payout = static_cast<std::int32_t>(r.Bounded(INT32_MIN, INT32_MAX));
    rec.result.balance = static_cast<std::int32_t>(r.Bounded(INT32_MIN, INT32_MAX));
    if (r.Failed()) return r.Error();
    // The fields must use up the body exactly; leftover bytes are refused even when the checksum
    // matches.
    if (r.At() != end) return Thousands(end - r.At()) + " bytes after the end of the recording";
    return std::nullopt;
}

}  // namespace

// Returns nothing on success and otherwise a message for the player or the log. The caller's
// recording is touched only once everything has been accepted.
std::optional<std::string> Decode(std::string_view bytes, Recording& out) {
    if (bytes.size() > kMostBytes)
        return "too large: " + Thousands(bytes.size()) + " bytes, where a recording has at most " +
               Thousands(kMostBytes);
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return std::string("not a recording of this game");
    // Four bytes of magic, at least one of version and four of checksum make nine. The test also
    // keeps the subtractions below from wrapping.
    if (bytes.size() < 9) return "truncated at byte " + std::to_string(bytes.size()) + " (header)";
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i])) << (8 * i);
    std::string_view body = bytes.substr(0, bytes.size() - 4);
    // Worked out now but judged after the parsing, so that a shortened file can be reported with
    // the place where it ends.
    bool intact = Fnv32(body) == stored;
    Reader r(body);
    // Steps over the magic, compared above, so that error positions count from the start of the
    // file.
    r.Byte(), r.Byte(), r.Byte(), r.Byte();
    std::uint64_t version = r.Varint();
    // Comes before the checksum's verdict: a file of another version is named as such, not called
    // damaged.
    if (!r.Failed() && version != kFormatVersion)
        return "format version " + std::to_string(version) + ", where this build reads version " +
               std::to_string(kFormatVersion);
    Recording rec;
    std::optional<std::string> error = Parse(r, body.size(), rec);
    // A file cut short runs out of bytes (and says where); any other change
    // shows in the checksum, whatever the reading made of it.
    if (!intact && !(error && error->starts_with("truncated")))
        return std::string("damaged: its checksum does not match");
    // Reached with a matching checksum and contents that break a rule, or with a file cut short.
    if (error) return error;
    out = std::move(rec);
    return std::nullopt;
}

// ---------------------------------------------------------------- links

namespace {
// A character's place is its six-bit value, and FromLinkText computes the same places by
// arithmetic. The last two replace the usual + and /, which have meanings of their own in a link.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

// Base64 without padding: one byte gives two characters, two give three and three give four, which
// is what the reservation computes.
std::string ToLinkText(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Bits already written are never masked off; they slide out at the top, and the mask of 63
        // below picks the six that count.
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 63];
        }
    }
    // The two or four bits left over are filled up with zeros on the right: the single byte 0x4D
    // becomes 19 and 16, "TQ".
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
    return out;
}

// Undoes ToLinkText and also takes the ordinary base64 characters. It judges the text alone;
// whether the bytes are a recording is for Decode to say. After an error, bytes may hold the part
// decoded so far.
std::optional<std::string> FromLinkText(std::string_view text, std::string& bytes) {
    // The link's text is at most the largest recording in base64.
    if (text.size() > kMostBytes / 3 * 4 + 4)
        return "the link is too long (" + Thousands(text.size()) + " characters) to hold a recording";
    bytes.clear();
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '-' || c == '+' ? 62
                : c == '_' || c == '/' ? 63
                                       : -1;
        // Whatever follows the first = is ignored.
        if (c == '=') break;  // padding, when a tool added it
        if (v < 0) return "the link holds a character that is not base64 at position " + std::to_string(i + 1);
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // Fewer than eight bits at the end make no byte and are dropped: "TQ" holds twelve, gives
        // 0x4D back and loses the four zeros of filling.
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- state

namespace {

// The checks' running hashes of positions and of objects, as Hash64 would
// make them byte by byte, kept in registers over an object: the check walks
// every object of the scene once a second, some ten floats apiece.
struct TreeHashes {
    // Both start where Hash64 starts, so StateCheck can put the results straight into a Hash64 and
    // fold them.
    std::uint64_t positions = kFnvOffset, objects = kFnvOffset;
};

// The same step as Hash64::Byte, and it must stay so. The argument is a whole word, so callers
// pass values up to 0xff.
inline std::uint64_t HashByte(std::uint64_t h, std::uint32_t b) { return (h ^ b) * kFnvPrime; }
inline std::uint64_t HashWord(std::uint64_t h, std::uint32_t w) {
    h = HashByte(h, w & 0xffu);
    h = HashByte(h, (w >> 8) & 0xffu);
    h = HashByte(h, (w >> 16) & 0xffu);
    return HashByte(h, w >> 24);
}
// As Hash64::Float: both zeros hash alike.
inline std::uint64_t HashFloat(std::uint64_t h, float f) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    // The mask drops the sign bit, so 0x80000000, minus zero, is hashed as 0.
    return HashWord(h, (bits & 0x7fffffffu) == 0 ? 0u : bits);
}

bool LeftOutOfChecks(const Platform::GameObject& o) {
    // Both tags are eight letters: most objects' tags are not, or differ in
    // their first word, without a call to compare them.
    static_assert(std::char_traits<char>::length(kHostOnlyTag) == 8 &&
                  std::char_traits<char>::length(kLookOnlyTag) == 8);
    const std::string& tag = o.Tag();
    // Beyond saving time, this guarantees that the two comparisons below have eight bytes to read.
    if (tag.size() != 8) return false;
    return std::memcmp(tag.data(), kHostOnlyTag, 8) == 0 || std::memcmp(tag.data(), kLookOnlyTag, 8) == 0;
}

// Hashes an object and then its children, depth first, so their order counts. Leaving an object
// out leaves out everything beneath it too.
void HashObject(const Platform::GameObject& o, const Platform::GameObject* skip, TreeHashes& h) {
    if (&o == skip || LeftOutOfChecks(o)) return;
    const Platform::Transform& t = o.GetTransform();
    Platform::Vector3 p = t.LocalPosition(), s = t.LocalScale();
    Platform::Quaternion q = t.LocalRotation();
    // The order of these ten is part of the hash: a change gives other values than the checks in
    // existing recordings.
    const float values[10] = {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w};
    std::uint64_t positions = h.positions;
    for (float f : values) positions = HashFloat(positions, f);
    h.positions = positions;
    std::uint64_t objects = HashByte(h.objects, o.ActiveSelf() ? 1 : 0);
    // The count brings the tree's shape into the hash: a parent with one child gives 1 and 0, two
    // siblings give 0 and 0.
    objects = HashWord(objects, static_cast<std::uint32_t>(o.ChildCount()));
    for (const auto& c : o.Components()) {
        objects = HashByte(objects, c->Enabled() ? 1 : 0);
        if (auto* text = Platform::GameObject::As<Platform::Text>(c.get())) {
            const std::string& shown = text->GetText();
            objects = HashWord(objects, static_cast<std::uint32_t>(shown.size()));
            for (unsigned char ch : shown) objects = HashByte(objects, ch);
        }
    }
    // Must be stored before the children are visited, as they carry on from the values in h.
    h.objects = objects;
    for (const Platform::GameObject* child : o.Children()) HashObject(*child, skip, h);
}

}  // namespace

// Each part gets a hash of its own, so that a mismatch tells which side of the state went astray;
// PartName has the words for it.
Check StateCheck(const World& world, long framesSinceStart, const Platform::GameObject* skip) {
    TreeHashes tree;
    for (const Platform::GameObject* root : world.Roots()) HashObject(*root, skip, tree);
    Hash64 h[kParts];
    h[Positions].h = tree.positions;
    h[Objects].h = tree.objects;
    std::uint64_t random[2];
    RandomState(random);
    for (std::uint64_t r : random) {
        h[Random].Word(static_cast<std::uint32_t>(r));
        h[Random].Word(static_cast<std::uint32_t>(r >> 32));
    }
    // Narrowed to 32 bits because long is wider on some hosts than on others, and all must hash
    // the same bytes.
    h[Clock].Word(static_cast<std::uint32_t>(framesSinceStart));
    h[Clock].Float(world.TimeScale());
    h[Clock].Word(static_cast<std::uint32_t>(world.ActiveSceneIndex()));
    h[Clock].Byte(world.LoadPending() ? 1 : 0);
    std::uint64_t saved = Preferences::ValuesHash();
    h[Saved].Word(static_cast<std::uint32_t>(saved));
    h[Saved].Word(static_cast<std::uint32_t>(saved >> 32));
    Check c;
    // Sixteen bits a part keep the checks small; the price is that two different states can agree
    // in a part by chance, about once in 65,536.
    for (int i = 0; i < kParts; ++i) c.parts[static_cast<std::size_t>(i)] = h[i].Fold();
    return c;
}

namespace {

// Every regular file under dir, as paths relative to root ("scenes/a.json"),
// appended. POSIX calls rather than the standard streams and file system
// library, which would add some 60 KB to the browser's download.
bool ListFiles(const std::string& root, const std::string& relative, std::vector<std::string>& out, int depth) {
    // stat follows links, so a link back to a parent directory would lead round for ever; the
    // depth limit ends that with a failure.
    if (depth > 16) return false;
    DIR* d = ::opendir((root + "/" + relative).c_str());
    if (!d) return false;
    // A subdirectory that can't be listed makes the whole result false, though the walk goes on
    // through the rest.
    bool ok = true;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        // An entry that can't be examined, such as a link to nothing, is passed over without
        // failing the listing.
        if (::stat((root + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            ok = ListFiles(root, path, out, depth + 1) && ok;
        else if (S_ISREG(st.st_mode))
            out.push_back(path);
    }
    ::closedir(d);
    return ok;
}

// Reads to the end of the file. On false, bytes may hold a part of it and must not be used.
bool ReadAll(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::string why;
    int fd = OpenRegularFile(path, O_RDONLY, why);
    if (fd < 0) return false;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file and a success, a negative number an error; both close the
        // descriptor.
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

// Hashes names and contents of the files under dir. 0 stands for a directory or file that could
// not be read.
std::uint64_t ContentHash(const std::string& dir) {
    std::vector<std::string> files;
    if (!ListFiles(dir, "", files, 0)) return 0;
    // Directories list their entries in no fixed order, so without sorting the same files could
    // hash differently on another machine.
    std::sort(files.begin(), files.end());
    Hash64 h;
    std::string bytes;
    for (const std::string& name : files) {
        if (!ReadAll(dir + "/" + name, bytes)) return 0;
        h.Text(name);
        bool json = name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
        bool inString = false;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            // Blanks between JSON tokens don't count, so {"a": 1} and {"a":1} hash alike; blanks
            // within a string do.
            if (json && !inString && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
            h.Byte(static_cast<std::uint8_t>(c));
            if (!json) continue;
            // Takes the escaped character along with its backslash, so that \" doesn't seem to end
            // the string.
            if (inString && c == '\\' && i + 1 < bytes.size()) {
                h.Byte(static_cast<std::uint8_t>(bytes[++i]));
            } else if (c == '"') {
                inString = !inString;
            }
        }
        // Marks the end of a file's contents before the next name.
        h.Byte(0);
    }
    return h.h;
}

namespace {
// Shared by the host's functions here and the game's in Platform::Replays below. They are plain
// bools without a lock, so both sides have to run on one thread.
bool g_canShare = false;
bool g_shareRequested = false;
}  // namespace

void SetSharingAvailable(bool available) {
    g_canShare = available;
    // Drops a request still waiting, so that it isn't carried over to whatever is available next.
    g_shareRequested = false;
}

// Hands a request over once: a second call gives false until ShareRun is called again. Several
// calls of ShareRun in between count as one.
bool TakeShareRequest() {
    bool requested = g_shareRequested;
    g_shareRequested = false;
    return requested;
}

// Product, version, processor and compiler, settled when the program is built, as in "<product> 0
// x86_64 gcc 13.2" where TP_VERSION isn't defined.
std::string BuildName() {
#if defined(__EMSCRIPTEN__)
    const char* host = "wasm32";
#elif defined(__x86_64__)
    const char* host = "x86_64";
#elif defined(__aarch64__)
    const char* host = "aarch64";
#else
    const char* host = "other";
#endif
#if defined(__clang__)
    // Asked before GCC because clang defines __GNUC__ as well.
    std::string compiler = "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__);
#elif defined(__GNUC__)
    std::string compiler = "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
#else
    std::string compiler = "c++";
#endif
#if defined(TP_VERSION)
    const char* version = TP_VERSION;
#else
    const char* version = "0";
#endif
    return std::string(ProductName()) + " " + version + " " + host + " " + compiler;
}

}  // namespace Engine::Replay

namespace Platform::Replays {

bool CanShare() { return Engine::Replay::g_canShare; }

// Just notes the wish, and ignores it while sharing is unavailable; the host collects it with
// TakeShareRequest.
void ShareRun() {
    if (Engine::Replay::g_canShare) Engine::Replay::g_shareRequested = true;
}

}  // namespace Platform::Replays
