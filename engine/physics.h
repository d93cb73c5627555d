#pragma once
// Trigger contacts between collision volumes (platform/physics.h), step 3 of
// the frame.
//
// The volumes are every active, enabled collider of the loaded scene, in
// hierarchy order. Each step finds the overlapping pairs with a sort-and-sweep
// broadphase, compares them with the pairs that overlapped in the previous
// step and, once all are known, delivers OnTriggerEnter for the pairs that
// began to overlap and have at least one trigger.
//
// Only what changed costs work. Every volume of the scene, switched on or
// off, is listed (a walk of the scene) only after volumes were made,
// destroyed or moved to another place in the hierarchy
// (World::VolumeLayoutVersion); a volume switched on or off (its object
// shown or hidden, the volume enabled or disabled) keeps its place in the
// list and only joins or leaves the sweep (World::VolumeSwitches), and a user
// interface shown or hidden costs nothing. The
// transforms of the volumes' objects report their first move after each step
// (Platform::MoveLog), so a volume that did not move, itself or through an
// ancestor, is neither measured again nor looked at. A step in which a few
// volumes moved keeps the pairs of the others and looks for pairs of the
// moved ones only, each in the sorted sweep array around its own place; when
// many moved, the whole array is swept. A volume's shape fields (centre,
// size, radius, trigger flag) are read when it is listed, switched on or
// moves. Delivery runs after the
// gathering, so hooks that move, switch off or destroy objects cannot change
// which pairs this step found; they only make later pairs of the same step be
// skipped when one of their volumes is no longer there. Pairs are delivered in
// hierarchy order (by their first volume, then their second); of each pair,
// the components of the volume earlier in the hierarchy hear of it first.
//
// The sweep runs along the axis on which the volumes are most spread out (the
// track's length in a level), not a fixed one: sweeping across a long, narrow
// track would make every volume a candidate of every other. The sweep array
// persists between steps and is kept sorted with an insertion sort, which is
// close to linear while the volumes move a little per frame.
//
// Pairs are 64-bit keys (lower slot, higher slot) in sorted vectors; every
// buffer is reused, so a warm step does not touch the heap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/world.h"
#include "platform/physics.h"

namespace Engine {

class Physics final : public FrameService {
public:
    explicit Physics(World& world);

    void Contacts() override;
    void ObjectDestroyed(Platform::GameObject& object) override;
    void SceneUnloaded() override;

    // Figures of the last step, for tests and benchmarks.
    std::size_t VolumeCount() const { return _present; }
    // How many times every volume of the scene was listed again.
    std::size_t ListingCount() const { return _listings; }
    // Lists every volume again at each switch too, as a reference for tests
    // of the incremental list: what is delivered must be the same.
    void SetListEverySwitch(bool on) { _listEverySwitch = on; }
    std::size_t OverlapCount() const { return _previous.size(); }
    // Pairs whose extents on the sweep axis overlapped (the broadphase's output).
    std::size_t CandidateCount() const { return _candidates; }
    // 0, 1 or 2 for x, y or z.
    int SweepAxis() const { return _axis; }

private:
    enum class Shape : std::uint8_t { Box, Sphere, Other };

    struct Body {
        Platform::Collider* collider;
        Platform::GameObject* owner;
        std::uint32_t slot;
        std::uint32_t generation;
        Platform::Bounds bounds;
        Platform::Vector3 sphereCenter;
        float sphereRadius;
        Shape shape;
        bool trigger;
        bool inSweep;
        // Active and enabled: only such a volume is measured and swept.
        bool present;
        // A volume at a non-finite place overlaps nothing and stays out of
        // the sweep.
        bool finite;
    };
    // The sweep reads only these while it looks for candidates.
    struct SweepEntry {
        Platform::Bounds bounds;
        std::uint32_t body;
        std::uint32_t slot;
        std::uint32_t generation;
        bool trigger;
    };
    struct Begun {
        std::uint32_t a;  // body indices, a before b in hierarchy order
        std::uint32_t b;
    };

    void Regather();
    void Gather(Platform::GameObject& object, bool live);
    void AddBody(Platform::Collider& collider, Platform::GameObject& owner, Shape shape, bool present);
    static void Measure(Body& body);
    void Spread(const Body& body, double sign);
    // False when a switch is one that only a new listing handles.
    bool TakeSwitches();
    void Join(std::uint32_t body);
    void Leave(std::uint32_t body);
    // False when a moved volume left or entered the finite world, which only
    // a new gathering handles.
    bool TakeMoves();
    void CountSpread();
    void ChooseAxis();
    void UpdateSweep();
    void SortSweep();
    void IndexSweep();
    void Sweep();
    void SweepMoved();
    void Bubble(std::size_t at);
    // e: the moved volume's entry.
    [[gnu::always_inline]] inline void Consider(std::uint32_t moved, const SweepEntry& e, const SweepEntry& other);
    void FindBegun();
    void Deliver();
    bool StillThere(const Body& body) const;
    void DeliverTo(const Body& receiver, const Body& other);
    bool NarrowOverlap(const Body& a, const Body& b) const;
    void Forget(std::uint32_t slot);

    World& _world;
    std::vector<Body> _bodies;
    std::vector<SweepEntry> _sweep;
    // Per body: its place in _sweep, and the step in which it last moved.
    std::vector<std::uint32_t> _sweepOf;
    std::vector<std::uint32_t> _movedAt;
    std::vector<std::uint32_t> _moved;
    std::uint32_t _step = 0;
    // The longest volume along the sweep axis (no smaller than it).
    float _maxExtent = 0;
    Platform::MoveLog _log;
    bool _gathered = false;
    bool _listEverySwitch = false;
    std::uint64_t _structure = 0;
    std::uint64_t _layout = 0;
    std::size_t _present = 0;
    std::size_t _listings = 0;
    // Per object slot: the gathering that last found volumes on it, and where
    // they are among the bodies (an object's volumes are next to each other).
    std::vector<std::uint32_t> _objectStamp;
    std::vector<std::uint32_t> _objectFirst;
    std::vector<std::uint32_t> _objectCount;
    // Per object slot: the step that last found a collider there and its body.
    std::vector<std::uint32_t> _slotStamp;
    std::vector<std::uint32_t> _slotBody;
    std::uint32_t _stamp = 0;
    std::vector<std::uint64_t> _current;
    std::vector<std::uint64_t> _previous;
    std::vector<Begun> _begun;
    std::vector<std::uint32_t> _forget;
    double _sum[3] = {};
    double _sumSquares[3] = {};
    int _axis = 0;
    bool _resort = true;
    std::size_t _candidates = 0;
};

}  // namespace Engine
