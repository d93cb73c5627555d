#pragma once
// Trigger contacts between collision volumes (platform/physics.h), step 3 of
// the frame.
//
// Each step gathers every active, enabled collider of the loaded scene in
// hierarchy order, finds the overlapping pairs with a sort-and-sweep
// broadphase, compares them with the pairs that overlapped in the previous
// step and, once all are known, delivers OnTriggerEnter for the pairs that
// began to overlap and have at least one trigger. Delivery runs after the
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
    std::size_t VolumeCount() const { return _bodies.size(); }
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

    void Gather(Platform::GameObject& object);
    void AddBody(Platform::Collider& collider, Platform::GameObject& owner, Shape shape);
    void ChooseAxis();
    void UpdateSweep();
    void SortSweep();
    void Sweep();
    void FindBegun();
    void Deliver();
    bool StillThere(const Body& body) const;
    void DeliverTo(const Body& receiver, const Body& other);
    bool NarrowOverlap(const Body& a, const Body& b) const;
    void Forget(std::uint32_t slot);

    World& _world;
    std::vector<Body> _bodies;
    std::vector<SweepEntry> _sweep;
    // Per object slot: the step that last saw a collider there and its body.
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
