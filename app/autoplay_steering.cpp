#include "app/autoplay_steering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/world.h"
#include "gameplay/CollectableFinder.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/TeethCheck.h"
#include "gameplay/TeethCleaning.h"
#include "platform/registry.h"
#include "platform/time.h"

namespace {

using Project::Scripts::Teeth::HealthLevel;

constexpr int kFramesPerSlice = 1;
constexpr int kMaxSlices = 160;
constexpr int kMaxColumns = 256;
constexpr float kColumnDx = 0.1f;
// Planning looks this many frames of forward travel ahead.
constexpr float kHorizonFrames = 60;
// Kept off the band's edges: a move onto an edge is refused whole.
constexpr float kEdge = 0.05f;
// Share of a finger's speed the plan counts on, for the frames lost when the
// finger is lifted to start a new drag.
constexpr float kReachShare = 0.8f;

// Holes and saws are given a berth; a tooth or pickup counts as reached only
// when the volumes overlap by this much.
constexpr float kHazardMargin = 0.25f;
constexpr float kRewardOverlap = 0.15f;
constexpr float kHazardCost = 100;
// How far beyond kHazardMargin a wobbling hand keeps from hazards, in
// standard deviations of its wobble, and what coming closer costs a slice.
constexpr float kCautionWobbles = 2.5f;
constexpr float kCautionCost = 20;
constexpr float kDirtyReward = 10;
constexpr float kPickupReward = 14;
// A little cost per column moved keeps the tube from wandering for nothing.
constexpr float kMoveCost = 0.02f;

// An authored float of the component's kind, by its registered name.
bool ReadFloatField(const Platform::Component& c, const char* name, float& out) {
    const Platform::ClassInfo* cls = c.Class();
    const Platform::FieldInfo* field = cls ? cls->FindField(name) : nullptr;
    if (!field || field->type->kind != Platform::FieldKind::Float) return false;
    out = *static_cast<const float*>(field->address(const_cast<Platform::Component*>(&c)));
    return true;
}

// Saws spin about their vertical axis, so what they sweep is the circle
// around their box's corners, not the box as it stands this frame.
// box: the collider as a box, or null.
Platform::Bounds SpinningBounds(const Platform::Collider& collider, const Platform::BoxCollider* box) {
    Platform::Bounds b = collider.WorldBounds();
    Platform::Vector3 centre = (b.min + b.max) * 0.5f;
    float radius = std::max(b.max.x - centre.x, b.max.z - centre.z) * std::sqrt(2.0f);
    if (box) {
        Platform::Vector3 half = box->size * 0.5f * glm::abs(collider.GetTransform().LossyScale());
        radius = std::sqrt(half.x * half.x + half.z * half.z);
    }
    b.min.x = centre.x - radius;
    b.max.x = centre.x + radius;
    b.min.z = centre.z - radius;
    b.max.z = centre.z + radius;
    return b;
}

bool SameBits(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

bool SameBits(Platform::Vector3 a, Platform::Vector3 b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Whether a box's z-range as the plan takes it (its world bounds, or for a
// saw what it sweeps) may meet [nearest, farthest]: worked out from the
// placement alone, a little wider than the bounds can be, so that whatever
// it rules out the bounds would rule out too, and a track far longer than
// the look-ahead costs a few multiplications a volume.
bool MayReach(const Platform::BoxCollider& box, bool spinning, float nearest, float farthest) {
    const Platform::Transform& transform = box.GetTransform();
    glm::mat4 m = transform.LocalToWorld();
    Platform::Vector3 c = box.center, half = box.size * 0.5f;
    float z = m[0][2] * c.x + m[1][2] * c.y + m[2][2] * c.z + m[3][2];
    float extent = std::fabs(m[0][2]) * std::fabs(half.x) + std::fabs(m[1][2]) * std::fabs(half.y) +
                   std::fabs(m[2][2]) * std::fabs(half.z);
    float reach = extent;
    if (spinning) {
        Platform::Vector3 swept = half * glm::abs(transform.LossyScale());
        reach = std::sqrt(swept.x * swept.x + swept.z * swept.z);
    }
    // Roundings differ between this and the bounds by a few units in the
    // last place of these magnitudes; the slack is far more.
    float slack = 1e-3f * (std::fabs(z) + extent + reach + 1.0f);
    if (!std::isfinite(z) || !std::isfinite(slack)) return true;
    return z + reach + slack >= nearest && z - reach - slack <= farthest;
}

// Four floats to an instruction where the machine has them (the compiler
// lowers the type to scalars where not); the results are those of the plain
// loop, element by element.
using Lanes = float __attribute__((vector_size(16)));
constexpr int kLanes = 4;
// Reaches the backward pass has a loop of its own for.
constexpr int kTabledReach = 6;

Lanes LoadLanes(const float* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

void StoreLanes(float* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

// The lesser of each pair of lanes: a < b ? a : b, one instruction where the
// machine has it.
Lanes MinLanes(Lanes a, Lanes b) {
#if defined(__SSE__)
    return __builtin_ia32_minps(a, b);
#else
    return a < b ? a : b;
#endif
}

// One slice of the backward pass: each column of fill takes the least of
// next's columns within reach, each plus the cost of the columns moved
// (steps[d] for d columns), and then its own cost (cost + cheapest, the sum
// of the plain loop: a slice that costs nothing adds +0, which leaves every
// sum as it is, and every row of costs is +infinity past the band's edge,
// which keeps those columns +infinity). The two columns d away share
// their step: the lesser of them plus the step is the lesser of the two
// sums, bit for bit, as rounding never turns the order of two sums of the
// same step around. Reach a template argument where it is small, so the
// candidates of a group of columns stay in registers.
template <int Reach>
void CheapestWithin(const float* next, float* fill, int groups, const float* steps, const float* cost) {
    // Each step in lanes of its own, held in registers across the groups
    // (the loop over the steps unrolled).
    Lanes step[Reach + 1];
    for (int d = 1; d <= Reach; ++d) step[d] = Lanes{} + steps[d];
    for (int g = 0; g < groups; ++g) {
        const float* from = next + g * kLanes;
        Lanes cheapest = LoadLanes(from);
#pragma GCC unroll 8
        for (int d = 1; d <= Reach; ++d) {
            cheapest = MinLanes(cheapest, MinLanes(LoadLanes(from - d), LoadLanes(from + d)) + step[d]);
        }
        cheapest = LoadLanes(cost + g * kLanes) + cheapest;
        StoreLanes(fill + g * kLanes, cheapest);
    }
}

void CheapestWithin(const float* next, float* fill, int groups, int reach, const float* cost) {
    for (int g = 0; g < groups; ++g) {
        const float* from = next + g * kLanes;
        Lanes cheapest = LoadLanes(from);
        for (int d = 1; d <= reach; ++d) {
            const float step = kMoveCost * static_cast<float>(d);
            cheapest = MinLanes(cheapest, MinLanes(LoadLanes(from - d), LoadLanes(from + d)) + step);
        }
        cheapest = LoadLanes(cost + g * kLanes) + cheapest;
        StoreLanes(fill + g * kLanes, cheapest);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TP_WIDE_LANES 1
// Eight lanes where the processor has them (checked once at run time): the
// same additions and minima, eight columns to an instruction.
using WideLanes = float __attribute__((vector_size(32)));
constexpr int kWideLanes = 8;

__attribute__((target("avx"))) inline WideLanes LoadWide(const float* from) {
    WideLanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

template <int Reach>
__attribute__((target("avx"))) void CheapestWithinWide(const float* next, float* fill, int groups, const float* steps,
                                                       const float* cost) {
    WideLanes step[Reach + 1];
    for (int d = 1; d <= Reach; ++d) step[d] = WideLanes{} + steps[d];
    for (int g = 0; g < groups; ++g) {
        const float* from = next + g * kWideLanes;
        WideLanes cheapest = LoadWide(from);
#pragma GCC unroll 8
        for (int d = 1; d <= Reach; ++d) {
            cheapest = __builtin_ia32_minps256(
                cheapest, __builtin_ia32_minps256(LoadWide(from - d), LoadWide(from + d)) + step[d]);
        }
        cheapest = LoadWide(cost + g * kWideLanes) + cheapest;
        std::memcpy(fill + g * kWideLanes, &cheapest, sizeof cheapest);
    }
}

bool HasWideLanes() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
}
#endif

// One slice of the backward pass over width columns (a multiple of eight),
// with the kernel for the reach and the lanes of the processor.
void PassSlice(const float* next, float* fill, int width, int reach, const float* steps, const float* cost) {
#if defined(TP_WIDE_LANES)
    if (HasWideLanes()) {
        const int groups = width / kWideLanes;
        switch (reach) {
            case 1: return CheapestWithinWide<1>(next, fill, groups, steps, cost);
            case 2: return CheapestWithinWide<2>(next, fill, groups, steps, cost);
            case 3: return CheapestWithinWide<3>(next, fill, groups, steps, cost);
            case 4: return CheapestWithinWide<4>(next, fill, groups, steps, cost);
            case 5: return CheapestWithinWide<5>(next, fill, groups, steps, cost);
            case 6: return CheapestWithinWide<6>(next, fill, groups, steps, cost);
            default: return CheapestWithin(next, fill, width / kLanes, reach, cost);
        }
    }
#endif
    const int groups = width / kLanes;
    switch (reach) {
        case 1: return CheapestWithin<1>(next, fill, groups, steps, cost);
        case 2: return CheapestWithin<2>(next, fill, groups, steps, cost);
        case 3: return CheapestWithin<3>(next, fill, groups, steps, cost);
        case 4: return CheapestWithin<4>(next, fill, groups, steps, cost);
        case 5: return CheapestWithin<5>(next, fill, groups, steps, cost);
        case 6: return CheapestWithin<6>(next, fill, groups, steps, cost);
        default: return CheapestWithin(next, fill, groups, reach, cost);
    }
}

// to[i] += value for i < n.
void AddToRow(float* to, float value, int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) StoreLanes(to + i, LoadLanes(to + i) + value);
    for (; i < n; ++i) to[i] += value;
}

const Platform::Collider* VolumeOf(const Platform::GameObject& object) {
    auto* collider = object.GetComponent<Platform::Collider>();
    return collider && collider->IsActiveAndEnabled() ? collider : nullptr;
}

}  // namespace

void AutoplaySteering::SetSkill(float skill, std::uint64_t seed) {
    _skill = std::clamp(std::isfinite(skill) ? skill : 1.0f, 0.0f, 1.0f);
    float clumsy = 1 - _skill;
    _delayFrames = static_cast<int>(std::lround(static_cast<float>(kSlowestReactionFrames) * clumsy));
    _wobbleSigma = kWidestWobble * clumsy;
    _horizonFrames = kHorizonFrames * (kShortestLookShare + (1 - kShortestLookShare) * _skill);
    // Not the seed itself, so the wobble does not follow the game's draws.
    _noiseState = seed ^ 0x6a09e667f3bcc908ull;
    _wobble = 0;
}

void AutoplaySteering::Reset() {
    _bandKnown = false;
    _indexedWorld = nullptr;
    _partsWorld = nullptr;
    _track.clear();
    _targetX = 0;
    _wobble = 0;
    _pathsKept = 0;
    _rowsKept = false;
}

float AutoplaySteering::Planned(int best) {
    auto x = [this](int column) { return _left + static_cast<float>(column) * _columnDx; };
    if (_delayFrames == 0) return x(best);
    const int kept = static_cast<int>(_paths.size());
    _pathHead = (_pathHead + 1) % kept;
    auto& path = _paths[static_cast<std::size_t>(_pathHead)];
    // The cheapest path on from the chosen column, as Fill's pass found it.
    int c = best;
    path[0] = x(c);
    for (int k = 1; k <= _delayFrames; ++k) {
        int slice = k + 1;
        if (slice <= _slices) {
            int next = c;
            float bestCost = std::numeric_limits<float>::max();
            for (int n = std::max(0, c - _reach); n <= std::min(_columns - 1, c + _reach); ++n) {
                float cost = ValueRow(slice)[n] + kMoveCost * static_cast<float>(std::abs(n - c));
                if (cost < bestCost - 1e-4f) {
                    bestCost = cost;
                    next = n;
                }
            }
            c = next;
        }
        path[static_cast<std::size_t>(k)] = x(c);
    }
    _pathsKept = std::min(_pathsKept + 1, kept);
    if (_pathsKept <= _delayFrames) return path[0];
    return _paths[static_cast<std::size_t>((_pathHead - _delayFrames + kept) % kept)]
                 [static_cast<std::size_t>(_delayFrames)];
}

// A standard normal draw from the bot's own generator (splitmix64, then
// Box-Muller): the same numbers on every machine for a seed.
float AutoplaySteering::Gaussian() {
    auto next = [this] {
        std::uint64_t z = (_noiseState += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // 53 bits into (0, 1].
        return (static_cast<double>(z >> 11) + 1.0) * (1.0 / 9007199254740992.0);
    };
    double u = next(), v = next();
    return static_cast<float>(std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v));
}

float AutoplaySteering::Aim(float planned) {
    if (!(_wobbleSigma > 0)) return planned;
    // A slow drift about the line (a mean-reverting walk over about half a
    // second), not a jitter a finger could not make.
    constexpr float kWobbleFrames = 30;
    _wobble += -_wobble / kWobbleFrames + _wobbleSigma * std::sqrt(2.0f / kWobbleFrames) * Gaussian();
    return std::clamp(planned + _wobble, _left, _left + static_cast<float>(_columns - 1) * _columnDx);
}

bool AutoplaySteering::ReadBand(const Project::Scripts::ToothPaste::SwipeController& swipe) {
    if (_bandKnown) return true;
    _bandKnown = ReadFloatField(swipe, "_minX", _minX) && ReadFloatField(swipe, "_maxX", _maxX) && _minX < _maxX;
    return _bandKnown;
}

float AutoplaySteering::PlanDrag(const Project::Scripts::ToothPaste::SwipeController& swipe) {
    const Platform::GameObject& tube = swipe.GetGameObject();
    Platform::Vector3 position = tube.GetTransform().Position();
    _targetX = position.x;

    float dt = Platform::Time::UnscaledDeltaTime() * Platform::Time::TimeScale();
    if (!(dt > 0)) dt = 1.0f / 60.0f;
    float t = std::clamp(dt * swipe.axisSpeed, 0.0f, 1.0f);
    // The tube's parts, found again only when something was made, destroyed,
    // shown or hidden since.
    const Engine::World& world = Engine::World::Current();
    if (_partsTube != &tube || _partsWorld != &world || _partsStructure != world.StructureVersion()) {
        _partsTube = &tube;
        _partsWorld = &world;
        _partsStructure = world.StructureVersion();
        _partsPaste = tube.GetComponent<Project::Scripts::ToothPaste::PasteAnimation>();
        _partsBody = VolumeOf(tube);
        auto* cleaning = tube.GetComponentInChildren<Project::Scripts::Teeth::TeethCleaning>();
        _partsPasteVolume = cleaning ? VolumeOf(cleaning->GetGameObject()) : nullptr;
    }
    const auto* paste = _partsPaste;
    float forward = paste ? paste->speed * dt : 0;
    if (!(t > 0) || !(forward > 0) || !ReadBand(swipe)) return 0;

    // The volumes that touch things, relative to the tube.
    const Platform::Collider* body = _partsBody;
    if (!body) return 0;
    auto relative = [&](const Platform::Collider& c) {
        Platform::Bounds b = c.WorldBounds();
        return Box{b.min.x - position.x, b.max.x - position.x, b.min.z - position.z, b.max.z - position.z};
    };
    _body = relative(*body);
    const Platform::Collider* pasteVolume = _partsPasteVolume;
    _paste = pasteVolume ? relative(*pasteVolume) : _body;

    float left = _minX + kEdge, right = _maxX - kEdge;
    _left = left;
    _columnDx = kColumnDx;
    _columns = std::clamp(static_cast<int>(std::floor((right - left) / kColumnDx)) + 1, 1, kMaxColumns);
    _sliceDz = forward * kFramesPerSlice;
    float horizon = _skill < 1 ? _horizonFrames : kHorizonFrames;
    _slices = std::clamp(static_cast<int>(std::ceil(horizon / kFramesPerSlice)), 2, kMaxSlices);
    float perSlice = kMaxDragPixels * t * kFramesPerSlice * kReachShare;
    _reach = std::max(1, static_cast<int>(std::floor(perSlice / kColumnDx)));

    Gather(position.z, _sliceDz * static_cast<float>(_slices));
    Fill(position.z);
    int best = Choose(position.x);
    _targetX = Aim(Planned(best));
    float move = _targetX - position.x;
    if (std::fabs(move) < 0.01f) return 0;
    return std::clamp(move / t, -kMaxDragPixels, kMaxDragPixels);
}

void AutoplaySteering::Gather(float tubeZ, float horizon) {
    _things.clear();
    float nearest = tubeZ + std::min(_body.z0, _paste.z0);
    float farthest = tubeZ + horizon + std::max(_body.z1, _paste.z1);
    auto ahead = [&](const Platform::Bounds& b) { return b.max.z >= nearest && b.min.z <= farthest; };
    auto box = [](const Platform::Bounds& b) { return Box{b.min.x, b.max.x, b.min.z, b.max.z}; };

    IndexTrack();
    ListShown();
    for (std::uint32_t at : _shown) {
        Tracked& tracked = _track[at];
        Platform::Bounds b;
        if (const auto* tooth = tracked.tooth) {
            const auto* look = tooth->teeth.Get();
            // A healthy tooth is neither a cost nor a reward.
            if (!look || look->teethType == HealthLevel::Healthy) continue;
            const bool saw = look->teethType == HealthLevel::Saw;
            // A saw's bounds are worked out afresh each frame it spins: ruled
            // out first where it is far off.
            if (saw && tracked.box && !MayReach(*tracked.box, true, nearest, farthest)) continue;
            if (saw)
                b = SpinningBounds(*tracked.volume, tracked.box);
            else if (!KeptOutside(tracked, nearest, farthest))
                b = BoundsOf(tracked);
            else
                continue;
            if (!ahead(b)) continue;
            if (look->teethType == HealthLevel::Medium)
                _things.push_back({box(b), -kDirtyReward, true, true});
            else
                _things.push_back({box(b), kHazardCost, false, false});
            continue;
        }
        const auto* amount = tracked.pickup->amountNumber.Get();
        // A pickup that would not refill is left alone.
        if (amount && amount->CollectableModifier.Amount < 0) continue;
        // Pickups bob and turn, so their bounds seldom keep.
        if (tracked.box && !MayReach(*tracked.box, false, nearest, farthest)) continue;
        b = BoundsOf(tracked);
        if (ahead(b)) _things.push_back({box(b), -kPickupReward, false, true});
    }
}

// A box's world bounds are those of its placement and its own size and
// centre: kept while those stay the same, bit for bit, and worked out again
// when one changed.
// A box's z-range is that of the z-row of its placement and its own size
// and centre: while those stay the same, bit for bit, a box found outside
// [nearest, farthest] is outside still, whatever else of it changed.
bool AutoplaySteering::KeptOutside(const Tracked& tracked, float nearest, float farthest) const {
    const auto* box = tracked.box;
    if (!box || !tracked.boundsKept) return false;
    const Platform::Bounds& b = tracked.bounds;
    if (b.max.z >= nearest && b.min.z <= farthest) return false;
    const bool sameShape = SameBits(box->center, tracked.shape[0]) && SameBits(box->size, tracked.shape[1]);
    // Not moved since: the placement is the kept one, without reading it.
    if (box->GetTransform().Changes() == tracked.changes) return sameShape;
    glm::mat4 placement = box->GetTransform().LocalToWorld();
    const glm::mat4& before = tracked.placement;
    return SameBits(placement[0][2], before[0][2]) && SameBits(placement[1][2], before[1][2]) &&
           SameBits(placement[2][2], before[2][2]) && SameBits(placement[3][2], before[3][2]) && sameShape;
}

Platform::Bounds AutoplaySteering::BoundsOf(Tracked& tracked) {
    const auto* box = tracked.box;
    if (!box) return tracked.volume->WorldBounds();
    const Platform::Transform& transform = box->GetTransform();
    Platform::Vector3 shape[2] = {box->center, box->size};
    const bool sameShape = std::memcmp(shape, tracked.shape, sizeof shape) == 0;
    // Not moved since: the placement is the kept one, without reading it.
    if (tracked.boundsKept && sameShape && transform.Changes() == tracked.changes) return tracked.bounds;
    glm::mat4 placement = transform.LocalToWorld();
    tracked.changes = transform.Changes();
    if (!tracked.boundsKept || std::memcmp(&placement, &tracked.placement, sizeof placement) != 0 || !sameShape) {
        tracked.bounds = box->WorldBounds();
        tracked.placement = placement;
        tracked.shape[0] = shape[0];
        tracked.shape[1] = shape[1];
        tracked.boundsKept = true;
    }
    return tracked.bounds;
}

void AutoplaySteering::ListShown() {
    const Engine::World& world = Engine::World::Current();
    if (_shownKept && _shownStructure == world.StructureVersion()) return;
    _shownKept = true;
    _shownStructure = world.StructureVersion();
    _shown.clear();
    for (std::size_t i = 0; i < _track.size(); ++i) {
        const Tracked& tracked = _track[i];
        // Counted while it and its volume (its object's first) are active and enabled.
        if (!tracked.object->ActiveInHierarchy() || !tracked.volume->Enabled()) continue;
        if (tracked.tooth ? !tracked.tooth->Enabled() : !tracked.pickup->Enabled()) continue;
        _shown.push_back(static_cast<std::uint32_t>(i));
    }
}

void AutoplaySteering::IndexTrack() {
    const Engine::World& world = Engine::World::Current();
    if (_indexedWorld == &world && _indexedHierarchy == world.HierarchyVersion()) return;
    _indexedWorld = &world;
    _indexedHierarchy = world.HierarchyVersion();
    _shownKept = false;
    _track.clear();
    // Shown or not: whether each one counts is read frame by frame, so that
    // showing or hiding one (a look swapped, a pickup taken) costs no listing.
    // Filtered so, the listing of everything is in the order of a listing of
    // what is shown, since nothing shown hangs below something hidden.
    _teeth.clear();
    Platform::Scenes::FindAll(_teeth, true);
    for (auto* tooth : _teeth)
        if (const auto* volume = tooth->GetGameObject().GetComponent<Platform::Collider>())
            _track.push_back(
                {tooth, nullptr, volume, &tooth->GetGameObject(), dynamic_cast<const Platform::BoxCollider*>(volume)});
    _pickups.clear();
    Platform::Scenes::FindAll(_pickups, true);
    for (auto* pickup : _pickups)
        if (const auto* volume = pickup->GetGameObject().GetComponent<Platform::Collider>())
            _track.push_back({nullptr, pickup, volume, &pickup->GetGameObject(),
                              dynamic_cast<const Platform::BoxCollider*>(volume)});
}

void AutoplaySteering::Fill(float tubeZ) {
    const int columns = _columns;
    // What each thing adds to which cells, in the order the costs are summed.
    _spans.clear();
    int lastTouched = 0;
    for (const Thing& thing : _things) {
        const Box& f = thing.againstPaste ? _paste : _body;
        // Slices at which the footprint's z-range meets the thing's.
        float firstRaw = (thing.box.z0 - f.z1 - tubeZ) / _sliceDz;
        float lastRaw = (thing.box.z1 - f.z0 - tubeZ) / _sliceDz;
        int first = static_cast<int>(std::ceil(firstRaw)), last = static_cast<int>(std::floor(lastRaw));
        int span = std::max(1, last - first + 1);
        first = std::max(first, 1);
        last = std::min(last, _slices);
        if (first > last) continue;
        // Adds value to the columns at which the footprint's x-range meets
        // the thing's widened by margin.
        auto add = [&](float margin, float value) {
            float lo = (thing.box.x0 - margin - f.x1 - _left) / _columnDx;
            float hi = (thing.box.x1 + margin - f.x0 - _left) / _columnDx;
            int c0 = std::max(0, static_cast<int>(std::floor(lo)) + 1);
            int c1 = std::min(columns - 1, static_cast<int>(std::ceil(hi)) - 1);
            if (c0 > c1) return;
            lastTouched = std::max(lastTouched, last);
            _spans.push_back({first, last, c0, c1, value});
        };
        bool hazard = thing.value > 0;
        add(hazard ? kHazardMargin : -kRewardOverlap,
            thing.spread ? thing.value / static_cast<float>(span) : thing.value);
        // A hand that wobbles keeps a wider berth where it can: the band of
        // its wobble around a hazard costs something, less than the hazard.
        if (hazard && _wobbleSigma > 0) add(kHazardMargin + kCautionWobbles * _wobbleSigma, kCautionCost);
    }
    // The track moved on by a slice and nothing else changed (the common
    // case between a thing coming into view and the next): the cheapest
    // costs are those found already, a slice further on.
    const bool shifted = SpansShifted();
    std::swap(_spans, _lastSpans);
    if (shifted) {
        ++_rowShift;
        return;
    }
    _rowShift = 0;
    _rowsKept = true;
    _rowsColumns = columns;
    _rowsReach = _reach;
    _rowsSlices = _slices;
    _rowsLeft = _left;

    // A slice's costs are the sums of the spans that reach it, in their
    // order: slices reached by the same spans cost the same, so each run of
    // them is summed once and shares its row. A slice no span reaches costs
    // nothing and has no row.
    const int width = (columns + 7) / 8 * 8;
    if (_costRowOf.size() < static_cast<std::size_t>(kMaxSlices + 2)) {
        _costRowOf.resize(kMaxSlices + 2);
        _edges.resize(kMaxSlices + 2);
    }
    std::fill_n(_edges.begin(), lastTouched + 2, static_cast<unsigned char>(0));
    _edges[1] = 1;
    for (const Span& span : _lastSpans) {
        _edges[static_cast<std::size_t>(span.first)] = 1;
        _edges[static_cast<std::size_t>(span.last + 1)] = 1;
    }
    int rows = 0;
    for (int k = 1; k <= lastTouched; ++k) {
        if (!_edges[static_cast<std::size_t>(k)]) {
            _costRowOf[static_cast<std::size_t>(k)] = _costRowOf[static_cast<std::size_t>(k - 1)];
            continue;
        }
        int own = -1;
        for (const Span& span : _lastSpans) {
            if (span.first > k || span.last < k) continue;
            if (own < 0) {
                own = rows++;
                std::size_t need = static_cast<std::size_t>(rows * width);
                if (_cost.size() < need) _cost.resize(std::max(need, static_cast<std::size_t>(8 * width)));
                float* row = &_cost[static_cast<std::size_t>(own * width)];
                std::fill_n(row, columns, 0.0f);
                std::fill(row + columns, row + width, std::numeric_limits<float>::infinity());
            }
            AddToRow(&_cost[static_cast<std::size_t>(own * width + span.c0)], span.value, span.c1 - span.c0 + 1);
        }
        _costRowOf[static_cast<std::size_t>(k)] = own;
    }
    Pass(lastTouched);
}

bool AutoplaySteering::SpansShifted() const {
    if (!_rowsKept || _rowsColumns != _columns || _rowsReach != _reach || _rowsSlices != _slices ||
        std::memcmp(&_rowsLeft, &_left, sizeof _left) != 0)
        return false;
    // The last frame's spans a slice nearer: slice 1 passes out of the plan,
    // and a span that reached only it with it.
    std::size_t i = 0;
    for (const Span& before : _lastSpans) {
        int first = std::max(before.first - 1, 1), last = before.last - 1;
        if (first > last) continue;
        if (i == _spans.size()) return false;
        const Span& now = _spans[i++];
        if (now.first != first || now.last != last || now.c0 != before.c0 || now.c1 != before.c1 ||
            std::memcmp(&now.value, &before.value, sizeof now.value) != 0)
            return false;
    }
    return i == _spans.size();
}

const float* AutoplaySteering::ValueRow(int slice) const {
    int row = slice + _rowShift;
    if (row > _lastCosted) return _zeros.data();
    return &_rows[_rowOrigin + static_cast<std::size_t>(row) * static_cast<std::size_t>(_rowStride)];
}

void AutoplaySteering::Pass(int lastTouched) {
    const int columns = _columns;
    // Cheapest way from each cell to the horizon, moving at most _reach
    // columns per slice: each cell takes the least of the next slice's cells
    // within reach, each plus kMoveCost per column moved. Four columns at
    // once, every candidate of a cell added up as the plain sum cell by cell
    // would (staying put adds nothing), and their minimum does not depend on
    // the order (no NaN and no negative zero among them), so the plan is the
    // same bit for bit. Each row lies between pads of +infinity, so a move
    // off the band is never the cheapest.
    //
    // Two shortcuts that leave every sum as it is: past the last slice any
    // thing reaches every cell is 0, so the pass starts there; and once a row
    // is its own cheapest continuation, a slice that costs nothing leaves it
    // as it is, so the pass only carries it on.
    // Whole groups of eight columns, so that either width of lanes fits.
    const int width = (columns + 7) / 8 * 8;
    const int pad = _reach;
    // Row k's pad on the right is row k + 1's on the left.
    const int stride = width + pad;
    const std::size_t size = static_cast<std::size_t>(pad + (_slices + 2) * stride);
    if (_zeros.size() < static_cast<std::size_t>(columns)) _zeros.resize(kMaxColumns, 0.0f);
    if (stride != _rowStride || static_cast<std::size_t>(pad) != _rowOrigin || _rows.size() < size) {
        if (_rows.size() < size) _rows.resize(size);
        std::fill(_rows.begin(), _rows.end(), std::numeric_limits<float>::infinity());
        _rowStride = stride;
        _rowOrigin = static_cast<std::size_t>(pad);
    }
    if (_noCostColumns != columns) {
        _noCost.assign(static_cast<std::size_t>(width), 0.0f);
        std::fill(_noCost.begin() + columns, _noCost.end(), std::numeric_limits<float>::infinity());
        _noCostColumns = columns;
    }
    _lastCosted = lastTouched;
    if (lastTouched == 0) return;
    auto row = [&](int slice) {
        return &_rows[_rowOrigin + static_cast<std::size_t>(slice) * static_cast<std::size_t>(stride)];
    };
    auto costOf = [&](int slice) -> const float* {
        int own = _costRowOf[static_cast<std::size_t>(slice)];
        return own < 0 ? nullptr : &_cost[static_cast<std::size_t>(own * width)];
    };
    std::copy_n(costOf(lastTouched), columns, row(lastTouched));
    float steps[kTabledReach + 1];
    for (int d = 1; d <= kTabledReach; ++d) steps[d] = kMoveCost * static_cast<float>(d);
    bool settled = false;
    for (int k = lastTouched - 1; k >= 1; --k) {
        const float* next = row(k + 1);
        float* fill = row(k);
        const float* cost = costOf(k);
        if (settled && !cost) {
            std::copy_n(next, columns, fill);
            continue;
        }
        PassSlice(next, fill, width, pad, steps, cost ? cost : _noCost.data());
        settled = !cost && std::memcmp(fill, next, static_cast<std::size_t>(columns) * sizeof(float)) == 0;
    }
}

int AutoplaySteering::Choose(float tubeX) const {
    float here = (tubeX - _left) / _columnDx;
    int best = std::clamp(static_cast<int>(std::lround(here)), 0, _columns - 1);
    float bestCost = std::numeric_limits<float>::max();
    const float* value = ValueRow(1);
    for (int c = 0; c < _columns; ++c) {
        float away = std::fabs(static_cast<float>(c) - here);
        if (away > static_cast<float>(_reach) + 0.5f) continue;
        float cost = value[c] + kMoveCost * away;
        // Ties go to the column nearest the tube.
        if (cost < bestCost - 1e-4f ||
            (std::fabs(cost - bestCost) <= 1e-4f && away < std::fabs(static_cast<float>(best) - here))) {
            bestCost = cost;
            best = c;
        }
    }
    return best;
}
