// The virtual-camera package: the pipeline of a virtual camera, the blend of
// a mixing camera, and the frame step that runs them (the contract is in
// platform/virtual_camera.h).
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera_rigs.h"
#include "platform/same_math.h"
#include "platform/trace.h"
#include "platform/virtual_camera.h"

namespace Platform {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// A hit shake is faster than the idle wobble, whatever that is set to.
constexpr float kShakeFrequency = 17.0f;

// Left-handed look rotation, +z towards dir (as Transform::LookAt).
Quaternion LookRotation(Vector3 dir) {
    // The direction must not be zero; UpdatePipeline checks its length before calling.
    dir = glm::normalize(dir);
    Vector3 right = glm::cross(Vector3(0, 1, 0), dir);
    // Looking straight up or down leaves no cross product with the y axis, so z stands in for it:
    // up gives right (-1, 0, 0) and up vector (0, 0, 1).
    if (glm::length(right) < 1e-6f) right = glm::cross(Vector3(0, 0, 1), dir);
    right = glm::normalize(right);
    Vector3 up = glm::cross(dir, right);
    return glm::quat_cast(glm::mat3(right, up, dir));
}

// A smooth wobble in the view plane, one unit at most along each axis; two
// incommensurate sines per axis so it does not read as a circle.
Vector2 Wobble(double time, float frequency) {
    auto phase = [&](float ratio, float offset) {
        // The whole turns are removed in double before the cast to float, so the wobble stays
        // smooth after a long running time. At 1000.25 seconds, with frequency and ratio 1, the
        // phase is a quarter turn plus the offset.
        return Platform::Math::Sin(static_cast<float>(std::fmod(time * frequency * ratio, 1.0)) * kTwoPi + offset);
    };
    return {0.6f * phase(1.0f, 0.3f) + 0.4f * phase(2.31f, 1.1f),
            0.6f * phase(1.37f, 2.0f) + 0.4f * phase(2.73f, 0.7f)};
}

// share: 1 - e^(-dt / damping), the part of the way covered in dt.
float Approach(float from, float to, float damping, float share) {
    // An undamped axis jumps to its goal and ignores share, which UpdatePipeline does not refresh
    // for it. Otherwise a dt equal to the damping covers about 0.632 of the way.
    if (damping <= 0) return to;
    return from + (to - from) * share;
}

}  // namespace

// ---------------------------------------------------------------- virtual camera

void VirtualCamera::AddShake(float amplitude, float seconds) {
    // Written as negated comparisons so that NaN is rejected as well.
    if (!(amplitude > 0) || !(seconds > 0)) return;
    // The slots are fixed in number, so a new shake replaces the one that is weakest now.
    // Amplitude 2 with a quarter of its time left counts as 0.5 and gives way before amplitude 1
    // with 0.8 left; a spent slot counts as zero or less and goes first.
    Shake* weakest = &_shakes[0];
    for (Shake& s : _shakes) {
        float now = s.duration > 0 ? s.amplitude * s.left / s.duration : 0;
        float least = weakest->duration > 0 ? weakest->amplitude * weakest->left / weakest->duration : 0;
        if (now < least) weakest = &s;
    }
    *weakest = {amplitude, seconds, seconds};
}

void VirtualCamera::RunHooks(CameraStage stage, float deltaTime) {
    const Engine::World& world = Engine::World::Current();
    // The list is rebuilt only when the world or its hierarchy version changes, which saves a cast
    // per component on four calls a frame. It holds plain pointers, so that version has to change
    // whenever a component comes or goes.
    if (_extensionsWorld != &world || _extensionsListed != world.HierarchyVersion()) {
        _extensionsWorld = &world;
        _extensionsListed = world.HierarchyVersion();
        _extensions.clear();
        for (const auto& c : GetGameObject().Components())
            if (auto* extension = dynamic_cast<CameraExtension*>(c.get())) _extensions.push_back(extension);
    }
    for (CameraExtension* extension : _extensions) {
        // Asked on every call, since the cached list also holds disabled extensions.
        if (!extension->IsActiveAndEnabled()) continue;
        try {
            extension->PostPipelineStageCallback(*this, stage, _state, deltaTime);
        } catch (...) {
            // A throwing extension is logged, and the other extensions and the later stages still
            // run.
            Engine::World::LogEscaped(std::current_exception(), extension, "PostPipelineStageCallback");
        }
    }
}

const CameraState& VirtualCamera::UpdatePipeline(float deltaTime) {
    const Transform& own = GetTransform();
    // The first run goes straight to the desired position, as there is no earlier body position to
    // ease from.
    bool snap = _fresh;
    _fresh = false;
    if (deltaTime < 0) deltaTime = 0;
    _state.fieldOfView = fieldOfView;

    // Body.
    Vector3 desired = own.Position();
    // The offset is added in world axes and does not turn with the target. Without a target the
    // camera eases towards its own transform.
    if (GameObject* target = follow.Get()) desired = target->GetTransform().Position() + followOffset;
    if (snap) {
        _state.rawPosition = desired;
    } else {
        for (int i = 0; i < 3; ++i) {
            // The exponential is recomputed only when the axis's damping or the frame time
            // changes. Damping 0.5 at a dt of 0.02 gives a share of about 0.039.
            if (!(damping[i] <= 0) && (damping[i] != _shareDamping[i] || deltaTime != _shareDeltaTime))
                _share[i] = 1.0f - Platform::Math::Exp(-deltaTime / damping[i]);
            _shareDamping[i] = damping[i];
        }
        // Stored after the loop, because all three axes compare against the previous frame time.
        _shareDeltaTime = deltaTime;
        _state.rawPosition = {Approach(_bodyPosition.x, desired.x, damping.x, _share.x),
                              Approach(_bodyPosition.y, desired.y, damping.y, _share.y),
                              Approach(_bodyPosition.z, desired.z, damping.z, _share.z)};
    }
    RunHooks(CameraStage::Body, deltaTime);
    // Taken after the Body hooks but before the noise, so the next frame's damping does not start
    // from a shaken position.
    _bodyPosition = _state.rawPosition;

    // Aim.
    if (GameObject* target = lookAt.Get()) {
        Vector3 dir = target->GetTransform().Position() + lookAtOffset - _state.rawPosition;
        // With the target practically at the camera there is no direction to look in, and the
        // previous orientation stays.
        if (glm::length(dir) > 1e-6f) _state.rawOrientation = LookRotation(dir);
    } else {
        _state.rawOrientation = own.Rotation();
    }
    RunHooks(CameraStage::Aim, deltaTime);

    // Noise.
    _noiseTime += deltaTime;
    // Noise moves the camera sideways and up or down in its own view, never along the view
    // direction, and leaves the orientation alone.
    Vector3 right = _state.rawOrientation * Vector3(1, 0, 0);
    Vector3 up = _state.rawOrientation * Vector3(0, 1, 0);
    if (noiseAmplitude != 0) {
        Vector2 w = Wobble(_noiseTime, noiseFrequency);
        _state.rawPosition += (right * w.x + up * w.y) * noiseAmplitude;
    }
    for (Shake& s : _shakes) {
        if (s.left <= 0) continue;
        // Fades linearly: amplitude 2 over 0.5 seconds has strength 0.4 with 0.1 left. The time is
        // reduced after use, so the first frame plays at full amplitude. Shakes share one wobble,
        // so their strengths add up.
        float strength = s.amplitude * s.left / s.duration;
        Vector2 w = Wobble(_noiseTime, kShakeFrequency);
        _state.rawPosition += (right * w.x + up * w.y) * strength;
        s.left -= deltaTime;
    }
    RunHooks(CameraStage::Noise, deltaTime);

    // Finalize.
    RunHooks(CameraStage::Finalize, deltaTime);
    return _state;
}

// ---------------------------------------------------------------- mixing camera

float MixingCamera::GetWeight(int child) const {
    // A child without an entry has weight 0, so weights may be shorter than the list of cameras.
    if (child < 0 || static_cast<std::size_t>(child) >= weights.size()) return 0;
    return weights[static_cast<std::size_t>(child)];
}

void MixingCamera::SetWeight(int child, float weight) {
    if (child < 0) return;
    // Gaps are filled with 0: setting child 2 on a list of one gives entries for children 0, 1 and
    // 2.
    if (static_cast<std::size_t>(child) >= weights.size()) weights.resize(static_cast<std::size_t>(child) + 1, 0.0f);
    weights[static_cast<std::size_t>(child)] = weight;
}

// Counts only children that carry a VirtualCamera, disabled ones included. UpdateCameras numbers
// them the same way, so an index means the same child in both.
VirtualCamera* MixingCamera::ChildCamera(int child) const {
    int index = 0;
    for (GameObject* o : GetGameObject().Children()) {
        VirtualCamera* camera = o->GetComponent<VirtualCamera>();
        if (!camera) continue;
        if (index++ == child) return camera;
    }
    return nullptr;
}

// Runs the enabled child cameras and writes the weighted mean of their states to the output
// camera.
void MixingCamera::UpdateCameras(float deltaTime) {
    float total = 0;
    Vector3 position{0, 0, 0};
    float fov = 0;
    glm::vec4 rotation{0, 0, 0, 0};
    Quaternion first{1, 0, 0, 0};
    int index = 0;
    for (GameObject* o : GetGameObject().Children()) {
        VirtualCamera* camera = o->GetComponent<VirtualCamera>();
        if (!camera) continue;
        // Numbered before the enabled check, so switching one camera off does not shift the
        // weights of those after it.
        int child = index++;
        if (!camera->IsActiveAndEnabled()) continue;
        // Every live child runs, weighted or not, so one that is blended in
        // later is already in place and its damping settled.
        const CameraState& s = camera->UpdatePipeline(deltaTime);
        float w = GetWeight(child);
        // Skips negative and NaN weights along with zero.
        if (!(w > 0)) continue;
        Quaternion q = s.rawOrientation;
        // q and -q are the same rotation, but their sum cancels. Each later quaternion is flipped
        // to the side of the first weighted one.
        if (total == 0)
            first = q;
        else if (glm::dot(first, q) < 0)
            q = -q;
        total += w;
        position += s.rawPosition * w;
        fov += s.fieldOfView * w;
        rotation += glm::vec4(q.x, q.y, q.z, q.w) * w;
    }
    // Traced before the early return, so a blend whose weights have all dropped to zero is
    // reported too.
    if (Trace::Active()) TraceBlend(total);
    // Without a usable total the output camera keeps its last pose.
    if (!(total > 0) || !std::isfinite(total)) return;
    // Weights need not add up to 1: fields of view 40 and 60 with weights 1 and 3 give 220 / 4 =
    // 55.
    _state.rawPosition = position / total;
    _state.fieldOfView = fov / total;
    float length = glm::length(rotation);
    // The constructor takes w first, while the sum holds it last. A sum too short to normalize
    // falls back to the first rotation.
    _state.rawOrientation =
        length > 1e-6f ? glm::normalize(Quaternion(rotation.w, rotation.x, rotation.y, rotation.z)) : first;
    _hasState = true;
    Camera& camera = *outputCamera;
    camera.GetTransform().SetPosition(_state.rawPosition);
    camera.GetTransform().SetRotation(_state.rawOrientation);
    camera.fieldOfView = _state.fieldOfView;
}

// One event each frame the share of child 0 or 1 in the blend changes, with
// the weights as set: the view's blend can be followed from the trace.
void MixingCamera::TraceBlend(float total) {
    float share0 = total > 0 ? std::max(GetWeight(0), 0.0f) / total : 0;
    float share1 = total > 0 ? std::max(GetWeight(1), 0.0f) / total : 0;
    // Compares shares and not weights: going from 1 and 1 to 2 and 2 leaves both at 0.5 and emits
    // nothing. The path string is built only past this check.
    if (share0 == _traced[0] && share1 == _traced[1]) return;
    _traced[0] = share0;
    _traced[1] = share1;
    std::string path = GetGameObject().Path();
    Trace::Emit("camera_blend", [&](Trace::Writer& w) {
        w.Field("object", path);
        w.Field("weight0", GetWeight(0));
        w.Field("weight1", GetWeight(1));
    });
}

void MixingCamera::OnEnable() { Engine::World::Current().GetCameraRigs().Add(*this); }

void MixingCamera::OnDisable() { Engine::World::Current().GetCameraRigs().Remove(*this); }

}  // namespace Platform

namespace Engine {

void CameraRigs::Add(Platform::MixingCamera& rig) {
    // A rig already listed is not added again, so it runs once per frame.
    for (const auto& r : _rigs)
        if (r.Get() == &rig) return;
    _rigs.emplace_back(&rig);
}

// Only empties the entry: a rig may be disabled while AfterLateUpdate is looping, and erasing
// would shift the rigs still to come. The next AfterLateUpdate drops the empty entries.
void CameraRigs::Remove(Platform::MixingCamera& rig) {
    for (auto& r : _rigs)
        if (r.Get() == &rig) r.Reset(nullptr);
}

void CameraRigs::AfterLateUpdate(float scaledDt) {
    _rigs.erase(std::remove_if(_rigs.begin(), _rigs.end(), [](const auto& r) { return !r; }), _rigs.end());
    // Goes by index and rereads the size, since an update may enable another rig and make the
    // vector grow; that rig then still runs this frame.
    for (std::size_t i = 0; i < _rigs.size(); ++i) {
        Platform::MixingCamera* rig = _rigs[i].Get();
        if (!rig || !rig->IsActiveAndEnabled()) continue;
        try {
            rig->UpdateCameras(scaledDt);
        } catch (...) {
            // A rig that throws is logged and does not stop the others.
            World::LogEscaped(std::current_exception(), rig, "camera update");
        }
    }
}

}  // namespace Engine
