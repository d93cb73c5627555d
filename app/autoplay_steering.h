#pragma once
// The autoplay bot's hand on the tube: plans a sideways path over the track
// ahead and turns it into the pointer drag of the coming frame.
//
// What it reads is what any game code may read through the platform: the
// tube (the object with the SwipeController) and its trigger volumes, the
// teeth (TeethCheck: a Bad tooth is a hole, a Saw a saw, a Medium tooth is
// dirty), the refill pickups (CollectableFinder), and the authored steering
// values axisSpeed, _minX and _maxX (through the kind's registered fields).
//
// The plan: the track ahead (world +z, the way the tube travels) is cut into
// slices of two frames of forward travel and the band into columns; each cell
// costs what the tube's volumes would touch there (holes and saws against the
// body, with a safety margin; dirty teeth against the paste, refills against
// the body as rewards), and a backward pass finds the cheapest path whose
// sideways moves a finger can make. The first step of that path is the target
// of the next frame. SwipeController moves the tube by t x the pointer's pixel
// drag per frame (t = frame time x axisSpeed), so the drag for a wanted move
// is the move / t, capped at a finger's speed.
//
// Skill (0 to 1) makes a weaker player of it: below 1 the hand follows the
// plan the eye made some frames ago (a reaction delay: a drift off the line,
// or something new at the edge of the look-ahead, is answered late), wobbles
// about the line it means to take (steering noise) and plans over less of
// the track ahead (a shorter look-ahead), each growing as the skill falls.
// Knowing its hand wobbles, it also prices the band of its wobble around
// holes and saws (less than the hazard itself), so it keeps to the middle of
// a lane where it can, as a careful player would. The wobble comes from a
// generator of the bot's own, seeded from the run's seed, so a run repeats
// exactly and the game's random source is not touched. At skill 1 there is
// no delay, no wobble, no berth beyond the margin and the full look-ahead.
//
// The teeth and pickups are listed once per level into a track index, shown
// or not, kept while the scene holds the same objects and components (nothing
// created, destroyed or moved to another parent), and listed again when that
// changes; which of them are shown is listed again only when something is
// shown or hidden, and a frame then reads only where each shown one is and
// what it is. The plan's cheapest costs are kept while the track ahead only
// moves on, a slice a frame, with nothing else changed. Buffers are sized on
// first use and kept: planning a frame does not touch the heap once warm.
#include <array>
#include <cstdint>
#include <vector>

#include "gameplay/CollectableFinder.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/SwipeController.h"
#include "gameplay/TeethCheck.h"
#include "platform/physics.h"

class AutoplaySteering {
public:
    // Horizontal pointer motion per frame the bot allows itself, in pixels.
    static constexpr float kMaxDragPixels = 20.0f;

    // Reaction delay, wobble and look-ahead at skill 0; skill 1 has none of
    // the first two and the full look-ahead of 60 frames.
    static constexpr int kSlowestReactionFrames = 24;
    static constexpr float kWidestWobble = 0.5f;  // scene units, standard deviation
    static constexpr float kShortestLookShare = 0.3f;

    // The skill, clamped to 0..1, and the seed of the wobble. Call before the
    // first level.
    void SetSkill(float skill, std::uint64_t seed);
    float Skill() const { return _skill; }

    // Forgets what belonged to the previous level.
    void Reset();

    // The pointer drag in pixels for the coming frame (0: stay), from the
    // scene as the last frame left it.
    float PlanDrag(const Project::Scripts::ToothPaste::SwipeController& swipe);

    // The x the last plan aims at (for tests and traces).
    float TargetX() const { return _targetX; }

    // Drops the cheapest costs kept from the last plan, so that the next one
    // works them out afresh; nothing else is forgotten (for tests: a plan
    // from kept costs is the plan from fresh ones).
    void ForgetCosts() { _rowsKept = false; }

private:
    struct Box {
        float x0, x1, z0, z1;
    };
    struct Thing {
        Box box;
        float value;        // per touched slice: positive a cost, negative a reward
        bool againstPaste;  // cleaned by the paste volume, else touched by the body
        bool spread;        // a reward, shared out over the slices it spans
    };

    // A tooth or pickup of the index with its volume (the first collider of
    // its object).
    struct Tracked {
        Project::Scripts::Teeth::TeethCheck* tooth;
        Project::Scripts::ToothPaste::CollectableFinder* pickup;
        const Platform::Collider* volume;
        const Platform::GameObject* object;
        // The volume as a box, or null; its last bounds and what they came
        // from (its transform's count of changes then, and its placement).
        const Platform::BoxCollider* box = nullptr;
        bool boundsKept = false;
        std::uint32_t changes = 0;
        glm::mat4 placement{1.0f};
        Platform::Vector3 shape[2]{};
        Platform::Bounds bounds{};
    };

    bool ReadBand(const Project::Scripts::ToothPaste::SwipeController& swipe);
    Platform::Bounds BoundsOf(Tracked& tracked);
    // Whether the tracked box's last bounds lie outside [nearest, farthest]
    // along z and still would, worked out afresh.
    bool KeptOutside(const Tracked& tracked, float nearest, float farthest) const;
    // Lists the track again when objects or components were created or
    // destroyed since, or moved to another parent.
    void IndexTrack();
    void ListShown();
    void Gather(float tubeZ, float horizon);
    void Fill(float tubeZ);
    int Choose(float tubeX) const;
    // Cheapest costs from slice's cells to the horizon, as the last Fill
    // found them.
    const float* ValueRow(int slice) const;
    // Whether _spans are _lastSpans a slice nearer, with the same band.
    bool SpansShifted() const;
    void Pass(int lastTouched);
    // The x the plan of this frame wants for the next one, or with a delay
    // the x the plan of some frames ago wanted for it.
    float Planned(int best);
    // The x the hand actually aims at: the plan plus the wobble.
    float Aim(float planned);
    float Gaussian();

    // The tube's paste animation and its volumes (the body's, the paste's),
    // as found while the scene's structure was _partsStructure.
    const Platform::GameObject* _partsTube = nullptr;
    const void* _partsWorld = nullptr;
    std::uint64_t _partsStructure = 0;
    const Project::Scripts::ToothPaste::PasteAnimation* _partsPaste = nullptr;
    const Platform::Collider* _partsBody = nullptr;
    const Platform::Collider* _partsPasteVolume = nullptr;

    float _minX = 0, _maxX = 0;
    bool _bandKnown = false;
    // The tube's volumes relative to its position.
    Box _body{}, _paste{};
    float _sliceDz = 0;
    int _slices = 0, _columns = 0, _reach = 0;
    float _left = 0, _columnDx = 0.1f;
    float _targetX = 0;

    float _skill = 1;
    int _delayFrames = 0;
    float _wobbleSigma = 0;
    float _horizonFrames = 0;
    std::uint64_t _noiseState = 0;
    float _wobble = 0;
    // The paths of the last plans, frame by frame from the next one; the
    // newest at _pathHead.
    std::array<std::array<float, kSlowestReactionFrames + 1>, kSlowestReactionFrames + 1> _paths{};
    int _pathHead = 0;
    int _pathsKept = 0;

    // What a thing adds to the cost of the plan's cells: value to each of
    // the columns c0..c1 of the slices first..last (within 1.._slices).
    struct Span {
        int first, last, c0, c1;
        float value;
    };

    std::vector<Thing> _things;
    // The costs of the slices: rows of whole groups of eight columns, one
    // per run of slices that the same spans reach (_costRowOf, -1 for a
    // slice no span reaches); _edges marks where such runs may begin.
    std::vector<float> _cost;
    std::vector<int> _costRowOf;
    std::vector<unsigned char> _edges;
    // The costs of a slice that costs nothing, in the same layout.
    std::vector<float> _noCost;
    int _noCostColumns = 0;
    // The cheapest cost from a cell to the horizon, slice by slice (1 to
    // _lastCosted) between pads of +infinity: a row of _rowStride floats
    // from _rowOrigin on, the first _columns of them cells of the band.
    std::vector<float> _rows;
    std::size_t _rowOrigin = 0;
    int _rowStride = 0;
    int _lastCosted = 0;
    // The rows' slice 1 is slice 1 + _rowShift of the plan that filled them:
    // while each frame's spans are the last frame's a slice nearer, every
    // cell's cheapest cost is the one a slice further on in the frame before.
    int _rowShift = 0;
    bool _rowsKept = false;
    int _rowsColumns = 0, _rowsReach = 0, _rowsSlices = 0;
    float _rowsLeft = 0;
    std::vector<Span> _spans, _lastSpans;
    std::vector<float> _zeros;  // the row of a slice nothing reaches
    // The track index: teeth first, then pickups, each in scene order (the
    // order the costs are summed in, so a plan does not depend on the index).
    std::vector<Tracked> _track;
    const void* _indexedWorld = nullptr;
    std::uint64_t _indexedHierarchy = 0;
    // The places in the index of those shown (active and enabled, with their
    // volumes), listed again when anything is shown or hidden
    // (World::StructureVersion).
    std::vector<std::uint32_t> _shown;
    bool _shownKept = false;
    std::uint64_t _shownStructure = 0;
    // Reused query buffers.
    std::vector<Project::Scripts::Teeth::TeethCheck*> _teeth;
    std::vector<Project::Scripts::ToothPaste::CollectableFinder*> _pickups;
};
