#pragma once
// The tweening package behind platform/tween.h: move (world position), scale
// along y (local scale) and shake (local position) over a duration.
//
// Tweens advance in scaled time after the frame routines (step 4), so they
// stand still while the time scale is 0. A tween started during a frame makes
// its first step on the next frame: after N frames of dt it has run N x dt, and
// it ends on the first frame at which that reaches its duration, exactly at its
// target. Several tweens may drive one object; each frame they write in the
// order they were started, so the later one wins where they overlap. A tween
// ends silently, without a last write, when its object is destroyed or its
// scene unloads; an inactive object keeps being tweened.
//
// Easing comes from tweeny's quadraticOut; the timing, the pooling and the
// shake are our own. A tweeny::tween owns vectors of points and callbacks
// (heap memory per started tween) and steps in whole milliseconds, while game
// code starts tweens during play and needs them to end exactly at their
// duration in float scaled time; tweeny has no shake either.
//
// The shake is a path through vibrato x duration points (at least two): each
// point lies along a direction that turns back from the previous one by 180
// degrees give or take up to `randomness`, scaled per axis by strength, and by
// the remaining share of the shake when it fades out; the last point is the
// start, which is written back at the end. Directions come from
// Platform::Random, so a run with a seed replays exactly.
//
// Records are pooled: once as many tweens have run at the same time as ever
// before, starting one does not touch the heap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/world.h"
#include "platform/tween.h"

namespace Engine {

class Tweens final : public FrameService {
public:
    explicit Tweens(World& world);

    Platform::TweenHandle MoveTo(Platform::GameObject& object, Platform::Vector3 worldTarget, float duration,
                                 bool snapping);
    Platform::TweenHandle ScaleY(Platform::GameObject& object, float target, float duration);
    Platform::TweenHandle ShakePosition(Platform::GameObject& object, float duration, Platform::Vector3 strength,
                                        int vibrato, float randomness, bool snapping, bool fadeOut);
    // Stops the tween where it is.
    void Kill(Platform::TweenHandle handle);
    bool IsActive(Platform::TweenHandle handle) const;
    int ActiveCount() const { return static_cast<int>(_running.size()); }

    void AfterRoutines(float scaledDt) override;
    void ObjectDestroyed(Platform::GameObject& object) override;
    void SceneUnloaded() override;

private:
    enum class Kind : std::uint8_t { Move, ScaleY, Shake };

    struct Record {
        std::uint32_t id;
        Kind kind;
        bool snapping;
        bool fadeOut;
        Platform::GameObject* object;
        std::uint32_t slot;
        std::uint32_t generation;
        long startFrame;
        double elapsed;
        float duration;
        Platform::Vector3 from;  // Move: world position; ScaleY: x = start y; Shake: local start
        Platform::Vector3 to;    // Move: world target; ScaleY: x = target y
        // Shake: strength, points, randomness, the current leg and its ends.
        Platform::Vector3 strength;
        int points;
        float randomness;
        int leg;
        Platform::Vector3 legFrom;
        Platform::Vector3 legTo;
        Platform::Vector3 direction;
    };

    Record& Start(Platform::GameObject& object, Kind kind, float duration);
    // Writes the tween's value at its elapsed time; true once it has ended.
    bool Apply(Record& r);
    void ApplyShake(Record& r, Platform::Transform& t, float progress);
    Platform::Vector3 ShakePoint(Record& r, int point);
    void Release(std::size_t runningIndex);

    World& _world;
    std::vector<Record> _records;
    std::vector<std::uint32_t> _free;
    // Indices into _records in the order the tweens were started.
    std::vector<std::uint32_t> _running;
    std::uint32_t _nextId = 1;
};

}  // namespace Engine
