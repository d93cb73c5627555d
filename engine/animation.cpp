// Animation clips played by an Animator: float parameters drive clips, triggers
// play them; each curve sets its object's local scale or position, or the
// colour of its renderer or graphic.
#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace Platform {
namespace {

// The keys that a curve can use: as many as it has times and values of its kind.
std::size_t KeyCount(const AnimationCurve& curve) {
    // Only the list that matches the property counts, and the shorter of times and values sets the
    // limit: 3 times with 2 values give 2 usable keys. Indexing below relies on this count, not on
    // the vectors' own sizes.
    std::size_t values = curve.property == AnimatedProperty::Color ? curve.colors.size() : curve.values.size();
    return std::min(curve.times.size(), values);
}

// The index of the key at or before t and the fraction towards the next.
void Locate(const std::vector<float>& times, std::size_t keys, float t, std::size_t& at, float& f) {
    // Needs at least one key, because times[0] is read unchecked; Apply skips curves with none. A
    // time at or before the first key holds that key.
    at = 0;
    f = 0;
    if (t <= times[0]) return;
    for (std::size_t i = 0; i + 1 < keys; ++i) {
        // The strict test makes a time equal to a key land on that key with f = 0. With times 0,
        // 1, 3 and t = 1.5, at is 1 and f is 0.25.
        if (t < times[i + 1]) {
            at = i;
            float span = times[i + 1] - times[i];
            f = span > 0 ? (t - times[i]) / span : 1.0f;
            return;
        }
    }
    // Past the last usable key the curve holds its final value.
    at = keys - 1;
}

template <class V>
V Sample(const std::vector<V>& values, std::size_t at, float f) {
    if (f <= 0 || at + 1 >= values.size()) return values[at];
    const V& a = values[at];
    const V& b = values[at + 1];
    return a + (b - a) * f;
}

Color Mix(const Color& a, const Color& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

}  // namespace

// The latest last-key time among the curves, or 0 when no curve has a usable key.
float AnimationClip::Length() const {
    float length = 0;
    for (const AnimationCurve& c : curves)
        if (std::size_t keys = KeyCount(c)) length = std::max(length, c.times[keys - 1]);
    return length;
}

// Resolves every curve's path once into one flat list, float clips first and then trigger clips.
// LateUpdate must walk the clips in this same order, since Apply matches curves to entries by
// position alone.
void Animator::Bind() {
    const AnimatorController* c = controller.Get();
    // Stored even when null, so LateUpdate does not bind again each frame while no controller is
    // set.
    _boundTo = c;
    _bound.clear();
    _played.clear();
    if (!c) return;
    auto bindClip = [&](const AnimationClip* clip) {
        if (!clip) return;
        for (const AnimationCurve& curve : clip->curves) {
            Bound b;
            GameObject* object =
                curve.path.empty() || curve.path == "." ? &GetGameObject() : GetGameObject().FindPath(curve.path);
            if (!object)
                Log::Warning(clip->Path() + ": the curve of \"" + curve.path + "\" finds no such object under " +
                             GetGameObject().Path());
            else if (KeyCount(curve) < curve.times.size() || curve.times.empty())
                Log::Warning(clip->Path() + ": the curve of \"" + curve.path + "\" has " +
                             std::to_string(curve.times.size()) + " times but " + std::to_string(KeyCount(curve)) +
                             " values of its kind");
            if (object) {
                b.object.Reset(object);
                b.renderer = object->GetComponent<MeshRenderer>();
                b.graphic = object->GetComponent<Graphic>();
            }
            // Pushed even when the object was not found; a missing entry would shift all later
            // curves onto the wrong objects.
            _bound.push_back(b);
        }
    };
    for (const FloatClip& f : c->floats) bindClip(f.clip.Get());
    for (const TriggerClip& t : c->triggers) bindClip(t.clip.Get());
    // One entry per trigger, including those without a clip, so that _played[i] belongs to
    // triggers[i].
    _played.resize(c->triggers.size());
}

// Takes the clip's entries starting at bound and leaves bound at the next clip's first entry. A
// curve that is skipped still uses up its entry.
void Animator::Apply(const AnimationClip& clip, float time, std::size_t& bound) {
    for (const AnimationCurve& curve : clip.curves) {
        if (bound >= _bound.size()) return;
        const Bound& b = _bound[bound++];
        GameObject* object = b.object.Get();
        std::size_t keys = KeyCount(curve);
        if (!object || keys == 0) continue;
        std::size_t at = 0;
        float f = 0;
        Locate(curve.times, keys, time, at, f);
        // The colour case reads at + 1 whenever f is above 0, so f must be 0 on the last usable
        // key.
        if (at + 1 >= keys) f = 0;
        switch (curve.property) {
            case AnimatedProperty::Scale: object->GetTransform().SetLocalScale(Sample(curve.values, at, f)); break;
            case AnimatedProperty::Position:
                object->GetTransform().SetLocalPosition(Sample(curve.values, at, f));
                break;
            case AnimatedProperty::Color: {
                Color c = f > 0 ? Mix(curve.colors[at], curve.colors[at + 1], f) : curve.colors[at];
                if (b.renderer) b.renderer->tint = c;
                if (b.graphic) b.graphic->color = c;
                break;
            }
        }
    }
}

void Animator::LateUpdate() {
    if (controller.Get() != _boundTo) Bind();
    const AnimatorController* c = _boundTo;
    if (!c) return;
    std::size_t bound = 0;
    for (const FloatClip& binding : c->floats) {
        const AnimationClip* clip = binding.clip.Get();
        // Bind made no entries for a missing clip, so bound stays as it is.
        if (!clip) continue;
        float span = binding.to - binding.from;
        float value = GetFloat(binding.parameter);
        // Maps the parameter to a fraction of the clip: from 2, to 6 and value 3 give 0.25. A
        // reversed range also works, and equal ends act as a step at that value.
        float t = span != 0 ? (value - binding.from) / span : (value >= binding.to ? 1.0f : 0.0f);
        // clamp would let NaN through, so any non-finite fraction becomes 0.
        t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
        Apply(*clip, t * clip->Length(), bound);
    }
    float dt = Time::DeltaTime();
    for (std::size_t i = 0; i < c->triggers.size(); ++i) {
        const TriggerClip& binding = c->triggers[i];
        const AnimationClip* clip = binding.clip.Get();
        if (!clip) continue;
        Played& p = _played[i];
        // Setting the trigger again restarts a clip in play. This frame's dt is not added, so the
        // clip's time 0 is shown first.
        if (IsTriggerSet(binding.trigger)) {
            ResetTrigger(binding.trigger);
            p = {0, true};
        } else if (p.playing) {
            p.time += dt;
        }
        if (!p.playing) {
            // An idle clip still owns entries in the list; step over them to keep later clips
            // aligned.
            bound += clip->curves.size();
            continue;
        }
        float length = clip->Length();
        // For length 2 and time 5, a looping clip shows time 1 and any other holds its end at 2.
        // The length test keeps fmod from dividing by zero. Trigger clips run after float clips,
        // so they win where both set the same property.
        float t = clip->loop && length > 0 ? std::fmod(p.time, length) : std::min(p.time, length);
        Apply(*clip, t, bound);
    }
}

}  // namespace Platform
