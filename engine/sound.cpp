#include "engine/sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string_view>

#include "engine/regular_file.h"

namespace Engine {

// These names are separate from the ones in kRanges. A field renamed here must be renamed there
// too, or the messages of CheckSound name a field that content does not have.
void Sound::Describe(Platform::ClassBuilder<Sound>& c) {
    c.Field<&Sound::waveform>("waveform");
    c.Field<&Sound::frequency>("frequency");
    c.Field<&Sound::sweep>("sweep");
    c.Field<&Sound::duration>("duration");
    c.Field<&Sound::attack>("attack");
    c.Field<&Sound::decay>("decay");
    c.Field<&Sound::sustain>("sustain");
    c.Field<&Sound::release>("release");
    c.Field<&Sound::duty>("duty");
    c.Field<&Sound::noise>("noise");
    c.Field<&Sound::lowpass>("lowpass");
    c.Field<&Sound::lowpassEnd>("lowpassEnd");
    c.Field<&Sound::vibrato>("vibrato");
    c.Field<&Sound::vibratoRate>("vibratoRate");
    c.Field<&Sound::notes>("notes");
    c.Field<&Sound::step>("step");
    c.Field<&Sound::echo>("echo");
    c.Field<&Sound::echoFeedback>("echoFeedback");
    c.Field<&Sound::layers>("layers");
    c.Field<&Sound::delay>("delay");
    c.Field<&Sound::volume>("volume");
    c.Field<&Sound::maxVoices>("maxVoices");
    c.Field<&Sound::loop>("loop");
    c.Field<&Sound::length>("length");
}

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
// Layers of layers are followed this deep; deeper ones (or a cycle) are left out.
constexpr int kDeepestLayer = 8;
// Echo repeats at most, however strong the feedback.
constexpr int kMostEchoes = 8;

// The pointer to member lets one loop read every float setting, for clamping as well as for
// checking.
struct Range {
    const char* field;
    float Sound::*member;
    float min, max;
    bool zeroOff;  // 0 means "off" and is allowed below min
};

// The order must match the list of pointers in ClampedParams, which pairs the two by index.
constexpr Range kRanges[] = {
    {"frequency", &Sound::frequency, 20, 20000, true},
    {"sweep", &Sound::sweep, -48, 48, false},
    {"duration", &Sound::duration, 0, 10, false},
    {"attack", &Sound::attack, 0, 10, false},
    {"decay", &Sound::decay, 0, 10, false},
    {"sustain", &Sound::sustain, 0, 1, false},
    {"release", &Sound::release, 0, 10, false},
    {"duty", &Sound::duty, 0.05f, 0.95f, false},
    {"noise", &Sound::noise, 0, 1, false},
    {"lowpass", &Sound::lowpass, 20, 20000, true},
    {"lowpassEnd", &Sound::lowpassEnd, 20, 20000, true},
    {"vibrato", &Sound::vibrato, 0, 12, false},
    {"vibratoRate", &Sound::vibratoRate, 0, 50, false},
    {"step", &Sound::step, 0.01f, 4, false},
    {"echo", &Sound::echo, 0, 2, false},
    {"echoFeedback", &Sound::echoFeedback, 0, 0.9f, false},
    {"delay", &Sound::delay, 0, 30, false},
    {"volume", &Sound::volume, 0, 1, false},
    {"length", &Sound::length, 0, static_cast<float>(kLongestSound), false},
};

// A frequency of 5 becomes 20, but 0 stays 0 because it means "off". NaN and infinity become the
// minimum, since std::clamp would let NaN through.
float Clamped(const Sound& s, const Range& r) {
    float v = s.*r.member;
    if (!std::isfinite(v)) return r.min;
    if (r.zeroOff && v == 0) return 0;
    return std::clamp(v, r.min, r.max);
}

struct Params {
    Waveform waveform;
    float frequency, sweep, duration, attack, decay, sustain, release, duty, noise, lowpass, lowpassEnd, vibrato,
        vibratoRate, step, echo, echoFeedback, delay, volume, length;
};

Params ClampedParams(const Sound& s) {
    Params p{};
    float* out[] = {&p.frequency, &p.sweep,        &p.duration, &p.attack,     &p.decay,   &p.sustain,     &p.release,
                    &p.duty,      &p.noise,        &p.lowpass,  &p.lowpassEnd, &p.vibrato, &p.vibratoRate, &p.step,
                    &p.echo,      &p.echoFeedback, &p.delay,    &p.volume,     &p.length};
    static_assert(std::size(kRanges) == std::size(out));
    for (std::size_t i = 0; i < std::size(kRanges); ++i) *out[i] = Clamped(s, kRanges[i]);
    p.waveform = s.waveform;
    return p;
}

// hold is the time until the note is let go; the release rings after it and may overlap the next
// note.
struct Note {
    double frequency;  // 0 for a rest
    double start;      // seconds
    double hold;       // seconds
};

// Parses "C5", "F#4:2", "Bb3:0.5", "-", "-:2". False with why on a bad token.
bool ParseToken(std::string_view token, double& frequency, double& steps, std::string& why) {
    std::string_view name = token, count;
    if (std::size_t colon = token.find(':'); colon != std::string_view::npos) {
        name = token.substr(0, colon);
        count = token.substr(colon + 1);
    }
    steps = 1;
    if (!count.empty()) {
        char buffer[32] = {};
        if (count.size() >= sizeof buffer) {
            why = "length too long";
            return false;
        }
        std::copy(count.begin(), count.end(), buffer);
        char* end = nullptr;
        steps = std::strtod(buffer, &end);
        if (end != buffer + count.size() || !(steps > 0) || steps > 64) {
            why = "length must be a number of steps from above 0 to 64";
            return false;
        }
    }
    if (name == "-") {
        frequency = 0;
        return true;
    }
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
        why = "a note is a letter A to G, an optional # or b and an octave 0 to 8";
        return false;
    }
    int semitone = kSemitone[name[0] - 'A'];
    std::size_t i = 1;
    if (name[i] == '#')
        ++semitone, ++i;
    else if (name[i] == 'b')
        --semitone, ++i;
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') {
        why = "a note is a letter A to G, an optional # or b and an octave 0 to 8";
        return false;
    }
    int midi = 12 * (name[i] - '0' + 1) + semitone;
    frequency = 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
    return true;
}

// The notes of the sound, in seconds; a token that does not parse is left
// out (and named in why, when asked). total is the length of the line.
std::vector<Note> NotesOf(const Sound& s, const Params& p, double& total, std::string* why) {
    std::vector<Note> notes;
    total = 0;
    // Without a line of notes the sound is a single tone of the plain frequency and duration.
    if (s.notes.find_first_not_of(" \t\n") == std::string::npos) {
        // Frequency 0: a sound made of its layers alone.
        if (p.frequency <= 0) return notes;
        notes.push_back({p.frequency, 0, p.duration});
        total = p.duration;
        return notes;
    }
    double at = 0;
    std::string_view line = s.notes;
    int index = 0;
    while (!line.empty()) {
        std::size_t begin = line.find_first_not_of(" \t\n");
        if (begin == std::string_view::npos) break;
        line.remove_prefix(begin);
        std::size_t end = std::min(line.find_first_of(" \t\n"), line.size());
        std::string_view token = line.substr(0, end);
        line.remove_prefix(end);
        double frequency = 0, steps = 1;
        std::string problem;
        // A bad token takes up no time, so the notes after it move earlier. Only the first problem
        // is kept, but index counts bad tokens too, so the number matches the position in the
        // text.
        if (!ParseToken(token, frequency, steps, problem)) {
            if (why && why->empty())
                *why = "note " + std::to_string(index + 1) + " \"" + std::string(token) + "\": " + problem;
            ++index;
            continue;
        }
        // With a step of 0.25, "C5:2 - E5" puts C5 at 0 for 0.5 s and E5 at 0.75 for 0.25 s, 1 s
        // in total. The rest adds no note but moves the time on.
        double hold = steps * p.step;
        if (frequency > 0) notes.push_back({frequency, at, hold});
        at += hold;
        ++index;
    }
    total = at;
    return notes;
}

// Counts the repeats that stay above a hundredth of the original level. A feedback of 0.5 gives
// 0.5, 0.25 and so on down to 0.0156, six repeats; with an echo of 0.2 s the tail is 1.2 s.
double EchoTail(const Params& p) {
    if (p.echo <= 0 || p.echoFeedback <= 0) return 0;
    int repeats = 0;
    for (double level = p.echoFeedback; level > 0.01 && repeats < kMostEchoes; level *= p.echoFeedback) ++repeats;
    return repeats * p.echo;
}

// Seconds the sound rings, from its own start (layers' delays included).
double Length(const Sound& s, int depth) {
    Params p = ClampedParams(s);
    double line = 0;
    std::vector<Note> notes = NotesOf(s, p, line, nullptr);
    // A loop lasts as long as its line of notes, without release or echo, because what rings past
    // the end is wrapped round to the start when it is mixed.
    if (s.loop) {
        if (p.length > 0) return p.length;
        double longest = line;
        // Without an explicit length the loop is long enough for the lines of its direct layers,
        // delays included; layers further down do not lengthen it.
        if (depth < kDeepestLayer)
            for (const auto& layer : s.layers) {
                const Sound* l = layer.Get();
                if (!l) continue;
                Params lp = ClampedParams(*l);
                double layerLine = 0;
                NotesOf(*l, lp, layerLine, nullptr);
                longest = std::max(longest, lp.delay + layerLine);
            }
        // The lower bound gives even a loop without notes a buffer that is not empty.
        return std::clamp(longest, 0.01, kLongestSound);
    }
    double end = 0;
    // The last note need not end last: a long release makes no difference between notes, but a
    // cut-off line does not matter either, so the largest end is taken.
    for (const Note& n : notes) end = std::max(end, n.start + n.hold + p.release);
    // The tail is added before the layers are looked at, because this echo repeats only the
    // sound's own notes; each layer's length already contains its own tail.
    end += EchoTail(p);
    if (depth < kDeepestLayer)
        for (const auto& layer : s.layers)
            if (const Sound* l = layer.Get()) end = std::max(end, ClampedParams(*l).delay + Length(*l, depth + 1));
    return std::min(end, kLongestSound);
}

// The usual polynomial correction for a jump in a waveform, spread over one sample on each side so
// that it aliases less. t is the phase from 0 to 1 and dt the phase per sample. The result goes
// from 0 up to 1 just before the jump and from -1 back to 0 just after it.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

double Envelope(const Params& p, double t, double hold) {
    auto held = [&](double u) {
        // With an attack of 0 this test fails for every u from 0 on, so the division by zero is
        // not reached.
        if (u < p.attack) return u / p.attack;
        double d = p.decay > 0 ? (u - p.attack) / p.decay : 1;
        if (d < 1) return p.sustain + (1 - p.sustain) * (1 - d) * (1 - d);
        return static_cast<double>(p.sustain);
    };
    if (t < hold) return held(t);
    if (p.release <= 0) return 0;
    double r = (t - hold) / p.release;
    if (r >= 1) return 0;
    return held(hold) * (1 - r) * (1 - r);
}

// Adds value at sample i: past the end of a loop it wraps to the start,
// elsewhere it is dropped.
void AddAt(std::vector<float>& out, std::size_t i, double value, bool wrap) {
    // Also keeps the modulo below from dividing by zero.
    if (out.empty()) return;
    if (i >= out.size()) {
        if (!wrap) return;
        i %= out.size();
    }
    out[i] += static_cast<float>(value);
}

// Soft above 0.8 and never past 1, so that stacked layers round off instead
// of cracking.
float SoftLimit(float x) {
    float m = std::fabs(x);
    if (m <= 0.8f) return x;
    // Value and slope both match the straight part at 0.8, so the bend adds no corner. An input of
    // 1 comes out at about 0.95.
    float limited = 0.8f + 0.2f * std::tanh((m - 0.8f) / 0.2f);
    return x < 0 ? -limited : limited;
}

// The sounds the layers expand to, each listing counted, as Length and the
// maker walk them; stops once past the bound.
bool CountParts(const Sound& s, int depth, std::size_t& parts) {
    if (++parts > kMostSoundParts) return false;
    if (depth >= kDeepestLayer) return true;
    for (const auto& layer : s.layers)
        if (const Sound* l = layer.Get(); l && !CountParts(*l, depth + 1, parts)) return false;
    return true;
}

std::size_t SamplesIn(double seconds) { return static_cast<std::size_t>(std::ceil(seconds * kSoundSampleRate)); }

// Adds the maker's work on s (and its layers) to work, the reading of the
// notes counted a unit a character; stops once past the bound. The parts
// are within their bound.
bool CountWork(const Sound& s, int depth, std::size_t& work) {
    auto add = [&](std::size_t units) {
        work += std::min(units, kMostSoundWork + 1);
        return work <= kMostSoundWork;
    };
    if (!add(s.notes.size())) return false;
    Params p = ClampedParams(s);
    double line = 0;
    std::vector<Note> notes = NotesOf(s, p, line, nullptr);
    double ownEnd = 0;
    for (const Note& n : notes) ownEnd = std::max(ownEnd, n.start + n.hold + p.release);
    const std::size_t own = SamplesIn(std::min(ownEnd + EchoTail(p), kLongestSound));
    for (const Note& n : notes) {
        std::size_t first = static_cast<std::size_t>(n.start * kSoundSampleRate);
        std::size_t count = static_cast<std::size_t>((n.hold + p.release) * kSoundSampleRate);
        if (first < own && !add(std::min(count, own - first))) return false;
    }
    // The echo (from its delay on) and the mixing of the sound's own samples.
    std::size_t echoFrom = std::min(own, static_cast<std::size_t>(p.echo * kSoundSampleRate));
    if (!add(EchoTail(p) > 0 ? own - echoFrom : 0) || !add(own)) return false;
    if (depth >= kDeepestLayer) return true;
    for (const auto& layer : s.layers) {
        const Sound* l = layer.Get();
        if (!l || l == &s) continue;
        if (!CountWork(*l, depth + 1, work) || !add(SamplesIn(Length(*l, depth + 1)))) return false;
    }
    return true;
}

bool WithinBounds(const Sound& s) { return SoundWork(s) != SIZE_MAX; }

// A layer listed more than once (or by several sounds) is checked at its
// first listing only.
void CheckInto(const Sound& s, const std::string& prefix, int depth, std::vector<const Sound*>& checked,
               std::vector<std::string>& problems) {
    if (std::find(checked.begin(), checked.end(), &s) != checked.end()) return;
    checked.push_back(&s);
    for (const Range& r : kRanges) {
        float v = s.*r.member;
        bool ok = std::isfinite(v) && ((r.zeroOff && v == 0) || (v >= r.min && v <= r.max));
        if (!ok) {
            char text[160];
            std::snprintf(text, sizeof text, "/%s: %g is out of range (%g to %g%s)", r.field, static_cast<double>(v),
                          static_cast<double>(r.min), static_cast<double>(r.max), r.zeroOff ? ", or 0 for none" : "");
            problems.push_back(prefix + text);
        }
    }
    if (s.maxVoices < 1 || s.maxVoices > 16)
        problems.push_back(prefix + "/maxVoices: " + std::to_string(s.maxVoices) + " is out of range (1 to 16)");
    std::string why;
    double line = 0;
    NotesOf(s, ClampedParams(s), line, &why);
    if (!why.empty()) problems.push_back(prefix + "/notes: " + why);
    if (depth >= kDeepestLayer) {
        if (!s.layers.empty()) problems.push_back(prefix + "/layers: layers nested deeper than 8 are left out");
        return;
    }
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const Sound* l = s.layers[i].Get();
        if (!l) continue;
        std::vector<std::string> inner;
        CheckInto(*l, "", depth + 1, checked, inner);
        for (const std::string& line : inner)
            problems.push_back(prefix + "/layers/" + std::to_string(i) + " (" + l->Path() + "): " + line);
    }
}

}  // namespace

// One sound of the tree of layers being made: its own notes into own, its
// echo, own mixed into its parent's buffer (out), then each layer made into
// part and mixed in after it. Each stage goes a sample at a time and keeps
// its place, so that it can stop anywhere and go on in a later slice.
struct SoundMaker::Node {
    enum class Stage { Notes, Echo, MixOwn, Layers, MixLayer, Done };

    Node(const Sound& s, std::vector<float>* into, std::size_t at, bool wraps, int level)
        : sound(&s), p(ClampedParams(s)), out(into), offset(at), wrap(wraps), depth(level) {
        double line = 0;
        notes = NotesOf(s, p, line, nullptr);
        tail = EchoTail(p);
        double ownEnd = 0;
        for (const Note& n : notes) ownEnd = std::max(ownEnd, n.start + n.hold + p.release);
        own.assign(static_cast<std::size_t>(std::ceil(std::min(ownEnd + tail, kLongestSound) * kSoundSampleRate)),
                   0.0f);
    }

    // What a note carries from one sample to the next.
    struct Voice {
        double span = 0;
        std::size_t first = 0, count = 0;
        double phase = 0, low1 = 0, low2 = 0;
        std::uint32_t noiseState = 0;
        bool gliding = false, sweepingFilter = false;
        float lowEnd = 0;
        double a = 0, dt = 0;
    };

    void BeginNote() {
        const Note& n = notes[note];
        const double rate = kSoundSampleRate;
        voice = Voice{};
        voice.span = n.hold + p.release;
        voice.first = static_cast<std::size_t>(n.start * rate);
        voice.count = static_cast<std::size_t>(voice.span * rate);
        // The seed depends only on the note's index, so a sound comes out the same every time
        // while its notes get different noise.
        voice.noiseState = 0x9E3779B9u ^ static_cast<std::uint32_t>(note * 2654435761u);
        // Most notes hold their pitch and their filter: those are worked out
        // once, not per sample (the music is some three million samples).
        voice.gliding = p.sweep != 0 || p.vibrato > 0;
        // An end cutoff of 0 means the filter stays where it starts.
        voice.lowEnd = p.lowpassEnd > 0 ? p.lowpassEnd : p.lowpass;
        voice.sweepingFilter = p.lowpass > 0 && voice.lowEnd != p.lowpass;
        voice.a = p.lowpass > 0 ? FilterCoefficient(p.lowpass) : 0;
        // At most half a cycle per sample, which is also why a single subtraction is enough to
        // wrap the phase in RenderNote.
        voice.dt = std::min(n.frequency / rate, 0.5);
        k = 0;
    }

    // Single-precision functions: the samples need no more, and the browser
    // build ships no double-precision ones for them.
    static double FilterCoefficient(float cutoff) {
        return 1.0 - std::exp(-kTwoPi * cutoff / static_cast<float>(kSoundSampleRate));
    }

    // Up to work samples of the current note; the samples made.
    std::size_t RenderNote(std::size_t work) {
        const Note& n = notes[note];
        const double rate = kSoundSampleRate;
        Voice& v = voice;
        std::size_t made = 0;
        for (; made < work && k < v.count && v.first + k < own.size(); ++k, ++made) {
            double t = k / rate;
            double progress = v.span > 0 ? t / v.span : 0;
            if (v.gliding) {
                float semis =
                    p.sweep * static_cast<float>(progress) +
                    (p.vibrato > 0 ? p.vibrato * std::sin(kTwoPi * p.vibratoRate * static_cast<float>(t)) : 0.0f);
                v.dt = std::min(n.frequency * std::pow(2.0f, semis / 12.0f) / rate, 0.5);
            }
            double x = 0;
            switch (p.waveform) {
                case Waveform::Sine: x = std::sin(kTwoPi * static_cast<float>(v.phase)); break;
                case Waveform::Triangle: x = 1 - 4 * std::fabs(v.phase - 0.5); break;
                case Waveform::Saw: x = 2 * v.phase - 1 - PolyBlep(v.phase, v.dt); break;
                case Waveform::Square: {
                    x = v.phase < p.duty ? 1 : -1;
                    x += PolyBlep(v.phase, v.dt);
                    x -= PolyBlep(v.phase + 1 - p.duty >= 1 ? v.phase - p.duty : v.phase + 1 - p.duty, v.dt);
                    break;
                }
                case Waveform::Noise: x = 0; break;
            }
            v.phase += v.dt;
            if (v.phase >= 1) v.phase -= 1;
            v.noiseState ^= v.noiseState << 13;
            v.noiseState ^= v.noiseState >> 17;
            v.noiseState ^= v.noiseState << 5;
            double white = static_cast<double>(v.noiseState) / 2147483648.0 - 1.0;
            double mix = p.waveform == Waveform::Noise ? white : (1 - p.noise) * x + p.noise * white;
            if (p.lowpass > 0) {
                if (v.sweepingFilter)
                    v.a = FilterCoefficient(p.lowpass * std::pow(v.lowEnd / p.lowpass, static_cast<float>(progress)));
                v.low1 += v.a * (mix - v.low1);
                v.low2 += v.a * (v.low1 - v.low2);
                mix = v.low2;
            }
            own[v.first + k] += static_cast<float>(mix * Envelope(p, t, n.hold));
        }
        if (k >= v.count || v.first + k >= own.size()) {
            ++note;
            started = false;
        }
        return made;
    }

    // Up to work samples of the current stage; the samples made. A stage
    // with nothing left moves on to the next at no cost.
    std::size_t Advance(std::size_t work, std::vector<std::unique_ptr<Node>>& stack) {
        const double rate = kSoundSampleRate;
        switch (stage) {
            case Stage::Notes:
                if (note >= notes.size()) {
                    stage = Stage::Echo;
                    i = tail > 0 ? static_cast<std::size_t>(p.echo * rate) : own.size();
                    return 0;
                }
                if (!started) {
                    BeginNote();
                    started = true;
                }
                return RenderNote(work);
            case Stage::Echo: {
                std::size_t d = static_cast<std::size_t>(p.echo * rate), made = 0;
                for (; made < work && i < own.size(); ++i, ++made)
                    own[i] += static_cast<float>(p.echoFeedback) * own[i - d];
                if (i >= own.size()) {
                    stage = Stage::MixOwn;
                    i = 0;
                }
                return made;
            }
            case Stage::MixOwn: {
                std::size_t made = 0;
                for (; made < work && i < own.size(); ++i, ++made) AddAt(*out, offset + i, own[i] * p.volume, wrap);
                if (i >= own.size()) {
                    std::vector<float>().swap(own);
                    stage = depth >= kDeepestLayer ? Stage::Done : Stage::Layers;
                }
                return made;
            }
            case Stage::Layers: {
                if (layer >= sound->layers.size()) {
                    stage = Stage::Done;
                    return 0;
                }
                const Sound* l = sound->layers[layer].Get();
                if (!l || l == sound) {
                    ++layer;
                    return 0;
                }
                part.assign(static_cast<std::size_t>(std::ceil(Length(*l, depth + 1) * rate)), 0.0f);
                partStart = offset + static_cast<std::size_t>(ClampedParams(*l).delay * rate);
                i = 0;
                stage = Stage::MixLayer;
                // The layer is made first (it is on top of the stack), then mixed in.
                stack.push_back(std::make_unique<Node>(*l, &part, 0, false, depth + 1));
                return 0;
            }
            case Stage::MixLayer: {
                std::size_t made = 0;
                for (; made < work && i < part.size(); ++i, ++made)
                    AddAt(*out, partStart + i, part[i] * p.volume, wrap);
                if (i >= part.size()) {
                    std::vector<float>().swap(part);
                    ++layer;
                    stage = Stage::Layers;
                }
                return made;
            }
            case Stage::Done: return 0;
        }
        return 0;
    }

    const Sound* sound;
    Params p;
    std::vector<Note> notes;
    double tail = 0;
    std::vector<float> own;
    // The parent's part, or the maker's samples for the root. Nodes live on the heap, so this
    // address holds when the stack changes.
    std::vector<float>* out;
    std::size_t offset;
    bool wrap;
    int depth;

    Stage stage = Stage::Notes;
    std::size_t note = 0, k = 0;
    bool started = false;
    Voice voice;
    // The sample the echo or a mix is at.
    std::size_t i = 0;
    std::size_t layer = 0;
    std::vector<float> part;
    std::size_t partStart = 0;
};

SoundMaker::SoundMaker(const Sound& sound) {
    // Past the bounds: nothing to make, at once.
    if (!WithinBounds(sound)) return;
    _samples.assign(SamplesIn(Length(sound, 0)), 0.0f);
    // Layers of layers nest at most kDeepestLayer deep: the stack never grows past it.
    _stack.reserve(kDeepestLayer + 1);
    _stack.push_back(std::make_unique<Node>(sound, &_samples, 0, sound.loop, 0));
}

// Defined here because destroying the stack needs the complete Node, which only this file has.
SoundMaker::~SoundMaker() = default;

std::size_t SoundMaker::Make(std::size_t work) {
    std::size_t made = 0;
    while (made < work && !_stack.empty()) {
        Node& n = *_stack.back();
        if (n.stage == Node::Stage::Done) {
            _stack.pop_back();
            continue;
        }
        made += n.Advance(work - made, _stack);
    }
    if (_stack.empty())
        for (; made < work && _limited < _samples.size(); ++_limited, ++made)
            _samples[_limited] = SoftLimit(_samples[_limited]);
    return made;
}

bool SoundMaker::Done() const { return _stack.empty() && _limited == _samples.size(); }

std::vector<std::string> CheckSound(const Sound& sound) {
    std::vector<std::string> problems;
    // Past the bounds nothing else is looked at: the sound is not made, and
    // checking each listing of each layer would be the work refused.
    if (std::size_t parts = 0; !CountParts(sound, 0, parts)) {
        problems.push_back("its layers expand to more than " + std::to_string(kMostSoundParts) +
                           " sounds (a layer counts each time it is listed, layers of layers too): it is not made and "
                           "plays as silence");
        return problems;
    }
    if (!WithinBounds(sound)) {
        problems.push_back("making it takes more than " + std::to_string(kMostSoundWork / 1'000'000) +
                           " million samples (its notes, echoes and layers mixed, a sample each): it is not made and "
                           "plays as silence");
        return problems;
    }
    std::vector<const Sound*> checked;
    CheckInto(sound, "", 0, checked, problems);
    if (!problems.empty()) return problems;
    if (SoundSeconds(sound) >= kLongestSound)
        problems.push_back("the sound lasts longer than 60 seconds and is cut there");
    return problems;
}

double SoundSeconds(const Sound& sound) { return WithinBounds(sound) ? Length(sound, 0) : 0; }

std::size_t SoundWork(const Sound& sound) {
    std::size_t parts = 0, work = 0;
    if (!CountParts(sound, 0, parts) || !CountWork(sound, 0, work)) return SIZE_MAX;
    // The final limiting, a unit a sample.
    work += SamplesIn(Length(sound, 0));
    return work <= kMostSoundWork ? work : SIZE_MAX;
}

std::vector<float> Synthesize(const Sound& sound) {
    SoundMaker maker(sound);
    // With an unlimited budget one call runs to the end.
    maker.Make(SIZE_MAX);
    return std::move(maker.Samples());
}

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = ToPcm16(samples[i]);
    return out;
}

std::int16_t ToPcm16(float sample) {
    // Scaling by 32767 on both sides keeps the wave symmetric: -1 becomes -32767, and nothing
    // overflows after the clamp.
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate, std::string& error) {
    std::string bytes;
    bytes.reserve(44 + samples.size() * 2);
    auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(v >> shift);
    };
    auto u16 = [&](std::uint16_t v) {
        bytes += static_cast<char>(v);
        bytes += static_cast<char>(v >> 8);
    };
    auto size = static_cast<std::uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    u32(36 + size);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    bytes += "data";
    u32(size);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    // What is already there is replaced only when it is a file of its own:
    // a symlink is not followed (it could point anywhere), a FIFO or a
    // device is not written to (it would block, or be no WAV file).
    std::string why;
    int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_NOFOLLOW, why);
    if (fd < 0) {
        error = "cannot write " + path + ": " + (errno == ELOOP ? std::string("a symlink (not followed)") : why);
        return false;
    }
    bool ok = ::ftruncate(fd, 0) == 0;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<std::size_t>(n);
    }
    if (!ok) why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) error = "cannot write " + path + ": " + why;
    return ok;
}

}  // namespace Engine
