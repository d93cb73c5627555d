#pragma once
// Animation clips as content: keyframed curves of an object's scale,
// position or colour, and the controller asset that tells an Animator which
// clip a float parameter drives and which clip a trigger plays
// (docs/content.md, "Animation").
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"

namespace Platform {

enum class AnimatedProperty { Scale, Position, Color };

template <>
struct EnumNames<AnimatedProperty> {
    static constexpr std::pair<const char*, int> values[] = {{"scale", 0}, {"position", 1}, {"color", 2}};
};

// One property of one object over time: keys at `times` (seconds, rising)
// with `values` (scale and position: local, x y z) or `colors` (the tint of
// the object's MeshRenderer or the colour of its Graphic), one per time.
// Between keys the value moves in a straight line; before the first and
// after the last it holds.
struct AnimationCurve {
    static constexpr const char* kRecordName = "AnimationCurve";
    std::string path = ".";  // the object, relative to the animator's ("." itself)
    AnimatedProperty property = AnimatedProperty::Scale;
    std::vector<float> times;
    std::vector<Vector3> values;
    std::vector<Color> colors;

    static void Describe(ClassBuilder<AnimationCurve>& c) {
        c.Field<&AnimationCurve::path>("path");
        c.Field<&AnimationCurve::property>("property");
        c.Field<&AnimationCurve::times>("times");
        c.Field<&AnimationCurve::values>("values");
        c.Field<&AnimationCurve::colors>("colors");
    }
};

class AnimationClip final : public Asset {
public:
    std::vector<AnimationCurve> curves;
    bool loop = false;

    // The time of the last key of any curve.
    float Length() const;

    static void Describe(ClassBuilder<AnimationClip>& c) {
        c.Field<&AnimationClip::curves>("curves");
        c.Field<&AnimationClip::loop>("loop");
    }
};

// A float parameter drives a clip: its value from `from` to `to` is the
// clip's time from its start to its end (held at either end).
struct FloatClip {
    static constexpr const char* kRecordName = "FloatClip";
    std::string parameter;
    Ref<AnimationClip> clip;
    float from = 0;
    float to = 1;

    static void Describe(ClassBuilder<FloatClip>& c) {
        c.Field<&FloatClip::parameter>("parameter");
        c.Field<&FloatClip::clip>("clip");
        c.Field<&FloatClip::from>("from");
        c.Field<&FloatClip::to>("to");
    }
};

// A trigger plays a clip once from its start, in scaled time (looping if the
// clip loops), consuming the trigger; at its end the clip's last pose holds.
struct TriggerClip {
    static constexpr const char* kRecordName = "TriggerClip";
    std::string trigger;
    Ref<AnimationClip> clip;

    static void Describe(ClassBuilder<TriggerClip>& c) {
        c.Field<&TriggerClip::trigger>("trigger");
        c.Field<&TriggerClip::clip>("clip");
    }
};

// Each frame the float clips apply in their order, then the trigger clips
// that have been played, so a played clip wins over a driven one where
// both animate the same thing.
class AnimatorController final : public Asset {
public:
    std::vector<FloatClip> floats;
    std::vector<TriggerClip> triggers;

    static void Describe(ClassBuilder<AnimatorController>& c) {
        c.Field<&AnimatorController::floats>("floats");
        c.Field<&AnimatorController::triggers>("triggers");
    }
};

}  // namespace Platform
