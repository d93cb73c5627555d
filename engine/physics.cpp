// Collision volumes and the trigger-contact step; the rules are in physics.h.
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <typeinfo>
#include <utility>

namespace Platform {
namespace {

// Compares squares to save a square root. Touching counts: radii 1 and 2 with centres 3 apart give
// 9 <= 9.
bool SpheresOverlap(Vector3 c1, float r1, Vector3 c2, float r2) {
    Vector3 d = c2 - c1;
    float reach = r1 + r2;
    return glm::dot(d, d) <= reach * reach;
}

// Exact distance from the sphere's centre to the nearest point of the box.
bool SphereOverlapsBox(Vector3 center, float radius, const Bounds& box) {
    Vector3 nearest = glm::clamp(center, box.min, box.max);
    Vector3 d = center - nearest;
    return glm::dot(d, d) <= radius * radius;
}

}  // namespace

bool Collider::Overlaps(const Collider& other) const {
    auto* sphere = dynamic_cast<const SphereCollider*>(this);
    auto* otherSphere = dynamic_cast<const SphereCollider*>(&other);
    if (sphere && otherSphere)
        return SpheresOverlap(sphere->WorldCenter(), sphere->WorldRadius(), otherSphere->WorldCenter(),
                              otherSphere->WorldRadius());
    if (sphere) return SphereOverlapsBox(sphere->WorldCenter(), sphere->WorldRadius(), other.WorldBounds());
    if (otherSphere) return SphereOverlapsBox(otherSphere->WorldCenter(), otherSphere->WorldRadius(), WorldBounds());
    // Boxes (and volumes of unknown shape) by their enclosing boxes.
    return WorldBounds().Overlaps(other.WorldBounds());
}

Bounds BoxCollider::WorldBounds() const {
    glm::mat4 m = GetTransform().LocalToWorld();
    Vector3 c(m * glm::vec4(center, 1.0f));
    Vector3 half = glm::abs(size) * 0.5f;
    // The box's axes through rotation and scale; each world extent is the sum
    // of the axes' absolute contributions, so the result encloses the rotated box.
    Vector3 extent(0);
    for (int axis = 0; axis < 3; ++axis) extent += glm::abs(Vector3(m[axis])) * half[axis];
    return {c - extent, c + extent};
}

Vector3 SphereCollider::WorldCenter() const { return GetTransform().TransformPoint(center); }

float SphereCollider::WorldRadius() const {
    Vector3 s = glm::abs(GetTransform().LossyScale());
    return std::abs(radius) * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::WorldBounds() const {
    Vector3 c = WorldCenter();
    Vector3 r(WorldRadius());
    return {c - r, c + r};
}

}  // namespace Platform

namespace Engine {

using Platform::Collider;
using Platform::Component;
using Platform::GameObject;

namespace {

// What kind of volume a component is, cached per dynamic type so that the
// per-frame walk over every component does not need a dynamic_cast each.
enum class VolumeKind : std::uint8_t { None, Box, Sphere, Other };

// Inlined: the sweep calls it for every candidate.
[[gnu::always_inline]] inline bool Overlap(const Platform::Bounds& a, const Platform::Bounds& b, int skipAxis) {
    for (int i = 0; i < 3; ++i)
        if (i != skipAxis && (a.min[i] > b.max[i] || a.max[i] < b.min[i])) return false;
    return true;
}

// Types are matched first by the address of their type_info, which is cheap, then by equality,
// because one type can have several type_info objects across shared libraries. The address just
// met is stored as well, so the next call takes the short way. The match is exact: a class derived
// from BoxCollider is Other, since it may measure itself differently.
VolumeKind KindOf(const Component& c) {
    struct Known {
        const std::type_info* type;
        VolumeKind kind;
    };
    static std::vector<Known> known;
    const std::type_info& t = typeid(c);
    for (const Known& k : known)
        if (k.type == &t) return k.kind;
    VolumeKind kind = VolumeKind::None;
    if (auto same = std::find_if(known.begin(), known.end(), [&](const Known& k) { return *k.type == t; });
        same != known.end())
        kind = same->kind;
    else if (t == typeid(Platform::BoxCollider))
        kind = VolumeKind::Box;
    else if (t == typeid(Platform::SphereCollider))
        kind = VolumeKind::Sphere;
    else if (dynamic_cast<const Collider*>(&c))
        kind = VolumeKind::Other;
    known.push_back({&t, kind});
    return kind;
}

bool Finite(const Platform::Bounds& b) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.min[i]) || !std::isfinite(b.max[i])) return false;
    return true;
}

// The smaller slot goes into the upper half, so both orders give one key: slots 7 and 3 give (3 <<
// 32) | 7.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Swaps an insertion sort may make before the array is sorted from scratch:
// a nearly sorted array needs a few per volume, a shuffled one far more.
constexpr std::size_t kSwapBudgetPerVolume = 8;
// A new axis must be this much more spread out before the sweep switches, so
// that volumes spread alike on two axes do not make it flip every frame.
constexpr double kAxisHysteresis = 1.5;

}  // namespace

Physics::Physics(World& world) : _world(world) {}

void Physics::Contacts() {
    _begun.clear();
    _current.clear();
    _candidates = 0;
    if (++_step == 0) {
        std::fill(_movedAt.begin(), _movedAt.end(), 0u);
        _step = 1;
    }
    _moved.clear();
    bool regather = !_gathered || _world.VolumeLayoutVersion() != _layout;
    if (!regather && _world.VolumeVersion() != _structure) {
        regather = _listEverySwitch || !TakeSwitches();
        _structure = _world.VolumeVersion();
    }
    // The log's objects are only read while the list of volumes stands: only
    // objects with volumes write to it, and destroying one changes the list,
    // so none of them can have been destroyed since it was written.
    if (!regather) regather = !TakeMoves();
    _world.ClearVolumeSwitches();
    _log.moved.clear();
    if (++_log.epoch == 0) _log.epoch = 1;

    if (regather) {
        Regather();
        ChooseAxis();
        UpdateSweep();
        SortSweep();
        IndexSweep();
        Sweep();
    } else if (_moved.empty()) {
        // Nothing moved: the pairs are the previous step's, none began.
        return;
    } else if (_moved.size() * 4 > _present) {
        for (std::uint32_t b : _moved) {
            SweepEntry& e = _sweep[_sweepOf[b]];
            e.bounds = _bodies[b].bounds;
            e.trigger = _bodies[b].trigger;
        }
        CountSpread();
        ChooseAxis();
        SortSweep();
        IndexSweep();
        Sweep();
    } else {
        SweepMoved();
    }
    FindBegun();
    Deliver();
}

void Physics::Regather() {
    ++_listings;
    _bodies.clear();
    _present = 0;
    for (double& s : _sum) s = 0;
    for (double& s : _sumSquares) s = 0;
    if (++_stamp == 0) {
        std::fill(_slotStamp.begin(), _slotStamp.end(), 0u);
        std::fill(_objectStamp.begin(), _objectStamp.end(), 0u);
        _stamp = 1;
    }
    for (GameObject* root : _world.Roots()) Gather(*root, true);
    _movedAt.assign(_bodies.size(), 0);
    _sweepOf.resize(_bodies.size());
    // Room for every listed volume, so that switching one on in a later step
    // does not touch the heap.
    _sweep.reserve(_bodies.size());
    _moved.reserve(_bodies.size());
    _gathered = true;
    _structure = _world.VolumeVersion();
    _layout = _world.VolumeLayoutVersion();
}

// Every volume is listed, in hierarchy order, those switched off too, so that
// switching one on or off later leaves the order of the others as it is.
void Physics::Gather(GameObject& object, bool live) {
    const auto& components = object.Components();
    const std::size_t first = _bodies.size();
    for (const auto& c : components) {
        VolumeKind kind = KindOf(*c);
        if (kind == VolumeKind::None) continue;
        if (_bodies.size() == first) live = live && object.ActiveInHierarchy() && !_world.DestroyRequested(object);
        bool present = live && c->Enabled();
        switch (kind) {
            case VolumeKind::None: break;
            case VolumeKind::Box: AddBody(static_cast<Collider&>(*c), object, Shape::Box, present); break;
            case VolumeKind::Sphere: AddBody(static_cast<Collider&>(*c), object, Shape::Sphere, present); break;
            case VolumeKind::Other: AddBody(static_cast<Collider&>(*c), object, Shape::Other, present); break;
        }
    }
    if (_bodies.size() > first) {
        std::uint32_t slot = object.Slot();
        if (slot >= _objectStamp.size()) {
            std::size_t size = std::max<std::size_t>(slot + 1, _objectStamp.size() * 2);
            _objectStamp.resize(size, 0);
            _objectFirst.resize(size, 0);
            _objectCount.resize(size, 0);
        }
        _objectStamp[slot] = _stamp;
        _objectFirst[slot] = static_cast<std::uint32_t>(first);
        _objectCount[slot] = static_cast<std::uint32_t>(_bodies.size() - first);
        object.GetTransform()._moveLog = &_log;
    }
    for (GameObject* child : object.Children()) Gather(*child, live);
}

// Stores what the sweep needs, so that NarrowOverlap can test spheres and boxes without going back
// to their transforms.
void Physics::Measure(Body& body) {
    Collider& collider = *body.collider;
    body.trigger = collider.isTrigger;
    switch (body.shape) {
        case Shape::Box: body.bounds = static_cast<Platform::BoxCollider&>(collider).WorldBounds(); break;
        case Shape::Sphere: {
            auto& sphere = static_cast<Platform::SphereCollider&>(collider);
            body.sphereCenter = sphere.WorldCenter();
            body.sphereRadius = sphere.WorldRadius();
            Platform::Vector3 r(body.sphereRadius);
            body.bounds = {body.sphereCenter - r, body.sphereCenter + r};
            break;
        }
        case Shape::Other: body.bounds = collider.WorldBounds(); break;
    }
    // A NaN position would break the ordering the sweep relies on.
    body.finite = Finite(body.bounds);
}

void Physics::AddBody(Collider& collider, GameObject& owner, Shape shape, bool present) {
    Body body{&collider, &owner, collider.Slot(), collider.Generation(), {}, {}, 0, shape, false, false,
              present,   false};
    if (present) {
        Measure(body);
        ++_present;
    }
    std::uint32_t slot = body.slot;
    if (slot >= _slotStamp.size()) {
        std::size_t size = std::max<std::size_t>(slot + 1, _slotStamp.size() * 2);
        _slotStamp.resize(size, 0);
        _slotBody.resize(size, 0);
    }
    _slotStamp[slot] = _stamp;
    _slotBody[slot] = static_cast<std::uint32_t>(_bodies.size());
    Spread(body, 1);
    _bodies.push_back(body);
}

// Adds a volume's middle to the sums the sweep axis is chosen by (or takes
// it away, sign -1); a volume switched off or at a non-finite place counts
// for nothing.
void Physics::Spread(const Body& body, double sign) {
    if (!body.present || !body.finite) return;
    Platform::Vector3 mid = (body.bounds.min + body.bounds.max) * 0.5f;
    for (int i = 0; i < 3; ++i) {
        _sum[i] += sign * mid[i];
        _sumSquares[i] += sign * static_cast<double>(mid[i]) * mid[i];
    }
}

void Physics::CountSpread() {
    for (int i = 0; i < 3; ++i) _sum[i] = _sumSquares[i] = 0;
    for (const Body& body : _bodies) Spread(body, 1);
}

bool Physics::TakeSwitches() {
    for (const World::VolumeSwitch& change : _world.VolumeSwitches()) {
        // An object not listed with volumes has had them made since, which
        // changes the layout.
        if (change.slot >= _objectStamp.size() || _objectStamp[change.slot] != _stamp) return false;
        const std::uint32_t first = _objectFirst[change.slot], end = first + _objectCount[change.slot];
        if (!Platform::IsAlive(change.slot, change.generation)) {
            // Destroyed since it was listed as about to go: its volumes are
            // switched off already.
            for (std::uint32_t b = first; b < end; ++b)
                if (_bodies[b].present) return false;
            continue;
        }
        const GameObject& object = *change.object;
        const bool live = object.ActiveInHierarchy() && !_world.DestroyRequested(object);
        std::uint32_t b = first;
        for (const auto& c : object.Components()) {
            if (KindOf(*c) == VolumeKind::None) continue;
            if (b == end || _bodies[b].slot != c->Slot() || _bodies[b].generation != c->Generation()) return false;
            bool present = live && c->Enabled();
            if (present != _bodies[b].present) {
                if (present)
                    Join(b);
                else
                    Leave(b);
            }
            ++b;
        }
        if (b != end) return false;
    }
    return true;
}

// A volume switched on: measured where it is now and placed in the sorted
// sweep; it counts as moved, so its pairs are looked for in this step.
void Physics::Join(std::uint32_t b) {
    Body& body = _bodies[b];
    body.present = true;
    ++_present;
    Measure(body);
    Spread(body, 1);
    // At a non-finite place it stays out of the sweep, as when listed.
    if (!body.finite) return;
    _movedAt[b] = _step;
    _moved.push_back(b);
    const int axis = _axis;
    const float key = body.bounds.min[axis];
    auto at = std::upper_bound(_sweep.begin(), _sweep.end(), key,
                               [axis](float k, const SweepEntry& e) { return k < e.bounds.min[axis]; });
    std::size_t place = static_cast<std::size_t>(at - _sweep.begin());
    _sweep.insert(at, {body.bounds, b, body.slot, body.generation, body.trigger});
    for (std::size_t i = place; i < _sweep.size(); ++i) _sweepOf[_sweep[i].body] = static_cast<std::uint32_t>(i);
    body.inSweep = true;
    _maxExtent = std::max(_maxExtent, body.bounds.max[axis] - body.bounds.min[axis]);
}

// A volume switched off: out of the sweep, and its pairs end.
void Physics::Leave(std::uint32_t b) {
    Body& body = _bodies[b];
    Spread(body, -1);
    body.present = false;
    --_present;
    if (_movedAt[b] == _step) {
        _moved.erase(std::find(_moved.begin(), _moved.end(), b));
        _movedAt[b] = 0;
    }
    if (body.inSweep) {
        std::size_t place = _sweepOf[b];
        _sweep.erase(_sweep.begin() + static_cast<std::ptrdiff_t>(place));
        for (std::size_t i = place; i < _sweep.size(); ++i) _sweepOf[_sweep[i].body] = static_cast<std::uint32_t>(i);
        body.inSweep = false;
    }
    Forget(body.slot);
}

bool Physics::TakeMoves() {
    for (GameObject* object : _log.moved) {
        std::uint32_t slot = object->Slot();
        if (slot >= _objectStamp.size() || _objectStamp[slot] != _stamp) continue;
        std::uint32_t first = _objectFirst[slot], end = first + _objectCount[slot];
        for (std::uint32_t b = first; b < end; ++b) {
            Body& body = _bodies[b];
            if (_movedAt[b] == _step || !body.present) continue;
            bool wasFinite = body.finite;
            Measure(body);
            if (body.finite != wasFinite || !body.finite) return false;
            _movedAt[b] = _step;
            _moved.push_back(b);
        }
    }
    return true;
}

void Physics::ChooseAxis() {
    if (_present < 2) return;
    double n = static_cast<double>(_present);
    double spread[3];
    for (int i = 0; i < 3; ++i) spread[i] = _sumSquares[i] / n - (_sum[i] / n) * (_sum[i] / n);
    int best = _axis;
    for (int i = 0; i < 3; ++i)
        if (spread[i] > spread[best]) best = i;
    if (best != _axis && spread[best] > kAxisHysteresis * spread[_axis]) {
        _axis = best;
        _resort = true;
    }
}

void Physics::UpdateSweep() {
    // Keep the entries of volumes still there, in their order; drop the rest.
    std::size_t kept = 0;
    for (const SweepEntry& e : _sweep) {
        if (e.slot >= _slotStamp.size() || _slotStamp[e.slot] != _stamp) continue;
        std::uint32_t index = _slotBody[e.slot];
        Body& body = _bodies[index];
        if (body.generation != e.generation || body.inSweep || !body.present || !body.finite) continue;
        body.inSweep = true;
        _sweep[kept++] = {body.bounds, index, e.slot, e.generation, body.trigger};
    }
    _sweep.resize(kept);
    for (std::uint32_t i = 0; i < _bodies.size(); ++i) {
        Body& body = _bodies[i];
        if (body.inSweep || !body.present || !body.finite) continue;
        body.inSweep = true;
        _sweep.push_back({body.bounds, i, body.slot, body.generation, body.trigger});
    }
}

void Physics::SortSweep() {
    const int axis = _axis;
    auto byMin = [axis](const SweepEntry& a, const SweepEntry& b) { return a.bounds.min[axis] < b.bounds.min[axis]; };
    if (!_resort) {
        // For 100 volumes the limit is 864 moves. The outer loop tests it only between insertions,
        // so the array holds each entry exactly once when std::sort takes over.
        std::size_t budget = kSwapBudgetPerVolume * _sweep.size() + 64;
        std::size_t swaps = 0;
        for (std::size_t i = 1; i < _sweep.size() && swaps <= budget; ++i) {
            if (!byMin(_sweep[i], _sweep[i - 1])) continue;
            SweepEntry e = _sweep[i];
            std::size_t j = i;
            while (j > 0 && byMin(e, _sweep[j - 1])) {
                _sweep[j] = _sweep[j - 1];
                --j;
                ++swaps;
            }
            _sweep[j] = e;
        }
        if (swaps <= budget) return;
    }
    std::sort(_sweep.begin(), _sweep.end(), byMin);
    _resort = false;
}

void Physics::Sweep() {
    const std::size_t n = _sweep.size();
    const int axis = _axis;
    for (std::size_t i = 0; i < n; ++i) {
        const SweepEntry& e = _sweep[i];
        const float reach = e.bounds.max[axis];
        // Entries are in order of their minimum, so the first that starts past reach ends the
        // search: with [0, 3], [2, 5] and [4, 6], the first is compared with the second but not
        // the third.
        for (std::size_t j = i + 1; j < n && _sweep[j].bounds.min[axis] <= reach; ++j) {
            const SweepEntry& f = _sweep[j];
            ++_candidates;
            // At least one of the two must be a trigger; two solid volumes make no contact here.
            if ((!e.trigger && !f.trigger) || !Overlap(e.bounds, f.bounds, axis)) continue;
            const Body& a = _bodies[e.body];
            const Body& b = _bodies[f.body];
            if (a.owner == b.owner || !NarrowOverlap(a, b)) continue;
            _current.push_back(PairKey(a.slot, b.slot));
        }
    }
}

void Physics::IndexSweep() {
    _maxExtent = 0;
    for (std::size_t i = 0; i < _sweep.size(); ++i) {
        const SweepEntry& e = _sweep[i];
        _sweepOf[e.body] = static_cast<std::uint32_t>(i);
        _maxExtent = std::max(_maxExtent, e.bounds.max[_axis] - e.bounds.min[_axis]);
    }
}

// Moves one entry to its place in an array that is sorted but for it; the
// array is sorted once every changed entry has been moved so.
void Physics::Bubble(std::size_t at) {
    const int axis = _axis;
    const float key = _sweep[at].bounds.min[axis];
    // Most moved volumes keep their place.
    if ((at == 0 || !(key < _sweep[at - 1].bounds.min[axis])) &&
        (at + 1 == _sweep.size() || !(_sweep[at + 1].bounds.min[axis] < key)))
        return;
    SweepEntry e = _sweep[at];
    while (at > 0 && key < _sweep[at - 1].bounds.min[axis]) {
        _sweep[at] = _sweep[at - 1];
        _sweepOf[_sweep[at].body] = static_cast<std::uint32_t>(at);
        --at;
    }
    while (at + 1 < _sweep.size() && _sweep[at + 1].bounds.min[axis] < key) {
        _sweep[at] = _sweep[at + 1];
        _sweepOf[_sweep[at].body] = static_cast<std::uint32_t>(at);
        ++at;
    }
    _sweep[at] = e;
    _sweepOf[e.body] = static_cast<std::uint32_t>(at);
}

inline void Physics::Consider(std::uint32_t moved, const SweepEntry& e, const SweepEntry& other) {
    // A pair of two moved volumes is looked at from its lower body only.
    if (_movedAt[other.body] == _step && other.body < moved) return;
    ++_candidates;
    if ((!e.trigger && !other.trigger) || !Overlap(e.bounds, other.bounds, _axis)) return;
    const Body& a = _bodies[moved];
    const Body& b = _bodies[other.body];
    if (a.owner == b.owner || !NarrowOverlap(a, b)) return;
    _current.push_back(PairKey(a.slot, b.slot));
}

void Physics::SweepMoved() {
    const int axis = _axis;
    for (std::uint32_t b : _moved) {
        SweepEntry& e = _sweep[_sweepOf[b]];
        e.bounds = _bodies[b].bounds;
        e.trigger = _bodies[b].trigger;
        _maxExtent = std::max(_maxExtent, e.bounds.max[axis] - e.bounds.min[axis]);
    }
    for (std::uint32_t b : _moved) Bubble(_sweepOf[b]);
    // Pairs of volumes that both stayed put stay as they were.
    for (std::uint64_t key : _previous) {
        std::uint32_t a = _slotBody[static_cast<std::uint32_t>(key >> 32)];
        std::uint32_t c = _slotBody[static_cast<std::uint32_t>(key & 0xffffffffu)];
        if (_movedAt[a] != _step && _movedAt[c] != _step) _current.push_back(key);
    }
    const std::size_t n = _sweep.size();
    for (std::uint32_t b : _moved) {
        const std::size_t at = _sweepOf[b];
        const SweepEntry& e = _sweep[at];
        const float lo = e.bounds.min[axis], hi = e.bounds.max[axis];
        // Before it: entries starting no later; they reach it if they end at
        // or after its start, and none longer than the longest does.
        for (std::size_t j = at; j-- > 0;) {
            const SweepEntry& f = _sweep[j];
            if (f.bounds.min[axis] < lo - _maxExtent) break;
            if (f.bounds.max[axis] >= lo) Consider(b, e, f);
        }
        for (std::size_t j = at + 1; j < n && _sweep[j].bounds.min[axis] <= hi; ++j) Consider(b, e, _sweep[j]);
    }
}

// The caller has found the bounds overlapping, which settles box against box. Pairs with a shape
// of kind Other go through Collider::Overlaps, which works from the colliders rather than the
// stored measurements.
bool Physics::NarrowOverlap(const Body& a, const Body& b) const {
    if (a.shape == Shape::Box && b.shape == Shape::Box) return true;
    if (a.shape == Shape::Sphere && b.shape == Shape::Sphere)
        return Platform::SpheresOverlap(a.sphereCenter, a.sphereRadius, b.sphereCenter, b.sphereRadius);
    if (a.shape == Shape::Sphere && b.shape == Shape::Box)
        return Platform::SphereOverlapsBox(a.sphereCenter, a.sphereRadius, b.bounds);
    if (a.shape == Shape::Box && b.shape == Shape::Sphere)
        return Platform::SphereOverlapsBox(b.sphereCenter, b.sphereRadius, a.bounds);
    return a.collider->Overlaps(*b.collider);
}

// Walks two ascending lists together and keeps the keys only _current has: old {2, 5} and new {2,
// 3, 5} give 3. Contacts that ended are not reported.
void Physics::FindBegun() {
    std::sort(_current.begin(), _current.end());
    auto old = _previous.begin();
    for (std::uint64_t key : _current) {
        while (old != _previous.end() && *old < key) ++old;
        if (old != _previous.end() && *old == key) continue;
        std::uint32_t a = _slotBody[static_cast<std::uint32_t>(key >> 32)];
        std::uint32_t b = _slotBody[static_cast<std::uint32_t>(key & 0xffffffffu)];
        _begun.push_back({std::min(a, b), std::max(a, b)});
    }
    std::swap(_current, _previous);
    // Slots are reused in no particular order; bodies are in hierarchy order.
    std::sort(_begun.begin(), _begun.end(),
              [](const Begun& x, const Begun& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
}

// The checks are repeated before the second call because the first hook may destroy or disable
// either side. A pair passed over here is not tried again while it lasts, since FindBegun has
// already put it in _previous.
void Physics::Deliver() {
    for (const Begun& pair : _begun) {
        const Body& a = _bodies[pair.a];
        const Body& b = _bodies[pair.b];
        if (!StillThere(a) || !StillThere(b)) continue;
        DeliverTo(a, b);
        if (!StillThere(a) || !StillThere(b)) continue;
        DeliverTo(b, a);
    }
}

bool Physics::StillThere(const Body& body) const {
    // Liveness comes first: the pointers to collider and owner may only be followed once it holds.
    return Platform::IsAlive(body.slot, body.generation) && body.collider->IsActiveAndEnabled() &&
           !_world.DestroyRequested(*body.owner);
}

// Each active component of the receiving object gets the hook, not just the volume that was
// touched.
void Physics::DeliverTo(const Body& receiver, const Body& other) {
    const auto& components = receiver.owner->Components();
    // By index: a hook may add components to its object.
    for (std::size_t i = 0; i < components.size(); ++i) {
        // Tested on every turn, since the hook before may have destroyed either volume and
        // other.collider is about to be dereferenced.
        if (!Platform::IsAlive(receiver.slot, receiver.generation) || !Platform::IsAlive(other.slot, other.generation))
            return;
        Component* c = components[i].get();
        if (!c->IsActiveAndEnabled()) continue;
        try {
            c->OnTriggerEnter(*other.collider);
        } catch (...) {
            // An exception is logged for its component, and the remaining ones still get their
            // call.
            World::LogEscaped(std::current_exception(), c, "OnTriggerEnter");
        }
    }
}

// Has to run while the components still exist, as KindOf reads their dynamic type.
void Physics::ObjectDestroyed(GameObject& object) {
    // The slots are about to be handed to new objects: a pair remembered under
    // them would hide the first contact of a newcomer.
    for (const auto& c : object.Components())
        if (KindOf(*c) != VolumeKind::None) Forget(c->Slot());
}

void Physics::Forget(std::uint32_t slot) {
    // remove_if keeps the remaining keys in order, which FindBegun relies on.
    _previous.erase(std::remove_if(_previous.begin(), _previous.end(),
                                   [slot](std::uint64_t key) {
                                       return static_cast<std::uint32_t>(key >> 32) == slot ||
                                              static_cast<std::uint32_t>(key & 0xffffffffu) == slot;
                                   }),
                    _previous.end());
}

void Physics::SceneUnloaded() {
    _previous.clear();
    _current.clear();
    _sweep.clear();
    _bodies.clear();
    _begun.clear();
    _moved.clear();
    _log.moved.clear();
    _present = 0;
    _gathered = false;
}

}  // namespace Engine
