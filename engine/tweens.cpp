// Tweens: pooled records stepped in scaled time; the rules are in tweens.h.
#include "engine/tweens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <tweeny/tweeny.h>

#include "platform/same_math.h"
#include "platform/random.h"

namespace Engine {

using Platform::GameObject;
using Platform::TweenHandle;
using Platform::Vector3;

namespace {

// Elapsed time is summed from float frame times; without this a tween of
// exactly N frames could miss its last frame by a rounding error.
constexpr double kEndEpsilon = 1e-6;

// Maps linear progress to eased progress as t * (2 - t): 0.5 becomes 0.75, while 0 and 1 stay as
// they are.
float EaseOut(float t) { return tweeny::easing::quadraticOut.run(t, 0.0f, 1.0f); }

// Zero, negative, infinite and NaN durations become 0, which Apply treats as done on the first
// step, before it would divide by the duration.
float SafeDuration(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f; }

Vector3 Round(Vector3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

// The direction restricted to the axes the shake may move along, unit length;
// zero when it has no share there.
Vector3 OnAxes(Vector3 direction, Vector3 strength) {
    // Any non-zero strength opens its axis fully; how far the shake goes along it is applied
    // later, in ShakePoint.
    Vector3 mask(strength.x != 0 ? 1.0f : 0.0f, strength.y != 0 ? 1.0f : 0.0f, strength.z != 0 ? 1.0f : 0.0f);
    Vector3 d = direction * mask;
    float length = glm::length(d);
    return length > 1e-6f ? d / length : Vector3(0);
}

}  // namespace

Tweens::Tweens(World& world) : _world(world) {}

// Takes a record from the free list, or adds one, and queues it as running. The reference points
// into _records and is lost when that vector grows, so callers must finish filling it in before
// another tween starts.
Tweens::Record& Tweens::Start(GameObject& object, Kind kind, float duration) {
    std::uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(_records.size());
        _records.emplace_back();
    }
    Record& r = _records[index];
    // A reused record still holds the values of its last tween.
    r = Record{};
    r.id = _nextId++;
    // Ids skip 0 when the counter wraps: after 4294967295 comes 1.
    if (_nextId == 0) _nextId = 1;
    r.kind = kind;
    r.object = &object;
    // Kept beside the pointer so that AfterRoutines can tell whether the object still exists
    // without dereferencing it.
    r.slot = object.Slot();
    r.generation = object.Generation();
    r.startFrame = _world.FrameCount();
    r.elapsed = 0;
    r.duration = SafeDuration(duration);
    _running.push_back(index);
    return r;
}

TweenHandle Tweens::MoveTo(GameObject& object, Vector3 worldTarget, float duration, bool snapping) {
    if (!object.IsAlive()) return {};
    Record& r = Start(object, Kind::Move, duration);
    r.snapping = snapping;
    // Read once: Apply works from the two ends, not from the current position, so other moves of
    // the object do not add up with the tween's.
    r.from = object.GetTransform().Position();
    r.to = worldTarget;
    return {r.id};
}

TweenHandle Tweens::ScaleY(GameObject& object, float target, float duration) {
    if (!object.IsAlive()) return {};
    Record& r = Start(object, Kind::ScaleY, duration);
    r.from = Vector3(object.GetTransform().LocalScale().y, 0, 0);
    r.to = Vector3(target, 0, 0);
    return {r.id};
}

TweenHandle Tweens::ShakePosition(GameObject& object, float duration, Vector3 strength, int vibrato, float randomness,
                                  bool snapping, bool fadeOut) {
    if (!object.IsAlive()) return {};
    Record& r = Start(object, Kind::Shake, duration);
    r.snapping = snapping;
    r.fadeOut = fadeOut;
    r.from = object.GetTransform().LocalPosition();
    r.strength = glm::abs(strength);
    // One non-finite component zeroes all three; the shake then runs its full time with every
    // offset at zero.
    if (!std::isfinite(r.strength.x) || !std::isfinite(r.strength.y) || !std::isfinite(r.strength.z))
        r.strength = Vector3(0);
    // Computed in double and capped before the conversion to int. Vibrato 10 over 0.5 seconds
    // gives 5 points; fewer than 2 are raised to 2, because the last point is the start itself and
    // one more is needed to move at all.
    double shakes = std::min(static_cast<double>(std::max(vibrato, 0)) * r.duration, 1e6);
    r.points = std::max(2, static_cast<int>(std::lround(shakes)));
    r.randomness = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 0.0f;
    r.leg = 0;  // no leg entered yet: the first step draws the first point
    r.legFrom = r.legTo = Vector3(0);
    return {r.id};
}

// Searches the running tweens by id, so a handle whose tween has already ended or been killed
// matches nothing and the call has no effect.
void Tweens::Kill(TweenHandle handle) {
    if (!handle) return;
    for (std::size_t i = 0; i < _running.size(); ++i)
        if (_records[_running[i]].id == handle.id) {
            Release(i);
            return;
        }
}

bool Tweens::IsActive(TweenHandle handle) const {
    if (!handle) return false;
    // Looks through _running and not _records, because a freed record keeps its old id until it is
    // reused.
    return std::any_of(_running.begin(), _running.end(),
                       [&](std::uint32_t index) { return _records[index].id == handle.id; });
}

// Takes a position in _running, not a record index. The index is saved to the free list first,
// since the erase overwrites that position; erasing by shifting keeps the start order.
void Tweens::Release(std::size_t runningIndex) {
    _free.push_back(_running[runningIndex]);
    _running.erase(_running.begin() + static_cast<std::ptrdiff_t>(runningIndex));
}

// Steps the tweens in start order and compacts _running in the same pass; kept never exceeds i, so
// no entry is overwritten before it is read.
void Tweens::AfterRoutines(float scaledDt) {
    long frame = _world.FrameCount();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _running.size(); ++i) {
        std::uint32_t index = _running[i];
        Record& r = _records[index];
        // Checked before Apply, which goes through the object pointer.
        bool ended = !Platform::IsAlive(r.slot, r.generation);
        // A tween started on frame 10 takes its first step on frame 11.
        if (!ended && frame > r.startFrame) {
            r.elapsed += scaledDt;
            ended = Apply(r);
        }
        if (ended)
            _free.push_back(index);
        else
            _running[kept++] = index;
    }
    _running.resize(kept);
}

bool Tweens::Apply(Record& r) {
    // With a duration of 0.5, an elapsed time of 0.4999995 already counts as done.
    bool done = r.elapsed + kEndEpsilon >= r.duration;
    float progress = done ? 1.0f : static_cast<float>(r.elapsed / r.duration);
    Platform::Transform& t = r.object->GetTransform();
    switch (r.kind) {
        case Kind::Move: {
            Vector3 p = r.from + (r.to - r.from) * EaseOut(progress);
            // The last write is the target itself, not a value beside it.
            if (done) p = r.to;
            // Snapping rounds the last write too: a target of 2.4 ends at 2.
            t.SetPosition(r.snapping ? Round(p) : p);
            break;
        }
        case Kind::ScaleY: {
            // The scale is read afresh on each step and only y is replaced, so changes to x and z
            // made elsewhere during the tween survive.
            Vector3 s = t.LocalScale();
            s.y = done ? r.to.x : r.from.x + (r.to.x - r.from.x) * EaseOut(progress);
            t.SetLocalScale(s);
            break;
        }
        case Kind::Shake:
            if (done)
                t.SetLocalPosition(r.from);
            else
                ApplyShake(r, t, progress);
            break;
    }
    return done;
}

void Tweens::ApplyShake(Record& r, Platform::Transform& t, float progress) {
    // Legs run from point k - 1 to point k, k = 1..points, each as long.
    float at = progress * static_cast<float>(r.points);
    // With 5 points and progress 0.5, at is 2.5: leg 3, half way from point 2 to point 3. The cap
    // keeps the leg in range should progress round up to 1.
    int leg = std::min(r.points, static_cast<int>(at) + 1);
    // Draw every point passed since the last step, in order, so the random
    // sequence does not depend on the frame time.
    while (r.leg < leg) {
        ++r.leg;
        r.legFrom = r.legTo;
        r.legTo = ShakePoint(r, r.leg);
    }
    float s = std::clamp(at - static_cast<float>(leg - 1), 0.0f, 1.0f);
    Vector3 p = r.from + r.legFrom + (r.legTo - r.legFrom) * s;
    t.SetLocalPosition(r.snapping ? Round(p) : p);
}

// Returns the offset of a point from the start and advances r.direction and the random sequence,
// so each point must be drawn once and in order.
Vector3 Tweens::ShakePoint(Record& r, int point) {
    if (point >= r.points) return Vector3(0);
    if (point == 1) {
        // A uniform z with a uniform angle around it spreads directions evenly over the sphere.
        // For z = 0.6 the ring radius is 0.8.
        float z = Platform::Random::Range(-1.0f, 1.0f);
        float phi = glm::radians(Platform::Random::Range(0.0f, 360.0f));
        float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        r.direction = Vector3(ring * Platform::Math::Cos(phi), ring * Platform::Math::Sin(phi), z);
    } else {
        // Turn back from the previous direction, then away from straight back
        // by up to `randomness` degrees, about an axis at a random roll.
        Vector3 back = -r.direction;
        // The helper must not be nearly parallel to back, or the cross product would be too short
        // to normalize.
        Vector3 helper = std::abs(back.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 axis = glm::normalize(glm::cross(back, helper));
        float roll = glm::radians(Platform::Random::Range(0.0f, 360.0f));
        axis = Platform::Math::AngleAxis(roll, back) * axis;
        float turn = glm::radians(Platform::Random::Range(0.0f, r.randomness));
        Vector3 turned = Platform::Math::AngleAxis(turn, axis) * back;
        // A turn that leaves no share on the shaking axes is dropped in favour of going straight
        // back.
        r.direction = glm::length(OnAxes(turned, r.strength)) > 0 ? turned : back;
    }
    Vector3 along = OnAxes(r.direction, r.strength);
    // Only the axes that shake are kept, so the next turn starts from there.
    if (glm::length(along) > 0) r.direction = along;
    // With 5 points, point 1 gets 0.8 of the strength and point 4 gets 0.2.
    float share = r.fadeOut ? static_cast<float>(r.points - point) / static_cast<float>(r.points) : 1.0f;
    return along * r.strength * share;
}

// Filters _running in place as AfterRoutines does; the vector is resized only after the loop, so
// the iteration stays valid.
void Tweens::ObjectDestroyed(GameObject& object) {
    std::size_t kept = 0;
    for (std::uint32_t index : _running) {
        if (_records[index].object == &object)
            _free.push_back(index);
        else
            _running[kept++] = index;
    }
    _running.resize(kept);
}

// Ends every tween. _nextId is not reset, so a handle kept from the old scene does not match the
// first tweens of the next one.
void Tweens::SceneUnloaded() {
    for (std::uint32_t index : _running) _free.push_back(index);
    _running.clear();
}

}  // namespace Engine

namespace Platform::Tween {

// These functions use the world that is current at the call, so a handle is looked up there and
// not in the world that issued it.
TweenHandle MoveTo(GameObject& object, Vector3 worldTarget, float duration, bool snapping) {
    return Engine::World::Current().GetTweens().MoveTo(object, worldTarget, duration, snapping);
}
TweenHandle ScaleY(GameObject& object, float target, float duration) {
    return Engine::World::Current().GetTweens().ScaleY(object, target, duration);
}
TweenHandle ShakePosition(GameObject& object, float duration, Vector3 strength, int vibrato, float randomness,
                          bool snapping, bool fadeOut) {
    return Engine::World::Current().GetTweens().ShakePosition(object, duration, strength, vibrato, randomness, snapping,
                                                              fadeOut);
}
void Kill(TweenHandle handle) { Engine::World::Current().GetTweens().Kill(handle); }
bool IsActive(TweenHandle handle) { return Engine::World::Current().GetTweens().IsActive(handle); }
int ActiveCount() { return Engine::World::Current().GetTweens().ActiveCount(); }

}  // namespace Platform::Tween
