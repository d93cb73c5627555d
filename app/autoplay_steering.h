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
// Buffers are sized on first use and kept: planning a frame does not touch
// the heap once warm.
#include <vector>

#include "gameplay/CollectableFinder.h"
#include "gameplay/SwipeController.h"
#include "gameplay/TeethCheck.h"
#include "platform/physics.h"

class AutoplaySteering {
public:
    // Horizontal pointer motion per frame the bot allows itself, in pixels.
    static constexpr float kMaxDragPixels = 20.0f;

    // Forgets what belonged to the previous level.
    void Reset();

    // The pointer drag in pixels for the coming frame (0: stay), from the
    // scene as the last frame left it.
    float PlanDrag(const Project::Scripts::ToothPaste::SwipeController& swipe);

    // The x the last plan aims at (for tests and traces).
    float TargetX() const { return _targetX; }

private:
    struct Box {
        float x0, x1, z0, z1;
    };
    struct Thing {
        Box box;
        float value;     // per touched slice: positive a cost, negative a reward
        bool againstPaste;  // cleaned by the paste volume, else touched by the body
        bool spread;     // a reward, shared out over the slices it spans
    };

    bool ReadBand(const Project::Scripts::ToothPaste::SwipeController& swipe);
    void Gather(float tubeZ, float horizon);
    void Fill(float tubeZ);
    int Choose(float tubeX) const;

    float _minX = 0, _maxX = 0;
    bool _bandKnown = false;
    // The tube's volumes relative to its position.
    Box _body{}, _paste{};
    float _sliceDz = 0;
    int _slices = 0, _columns = 0, _reach = 0;
    float _left = 0, _columnDx = 0.1f;
    float _targetX = 0;
    std::vector<Thing> _things;
    std::vector<float> _cost;   // slices x columns, slice 0 is the present
    std::vector<float> _value;  // cheapest cost from a cell to the horizon
    // Reused query buffers.
    std::vector<Project::Scripts::Teeth::TeethCheck*> _teeth;
    std::vector<Project::Scripts::ToothPaste::CollectableFinder*> _pickups;
};
