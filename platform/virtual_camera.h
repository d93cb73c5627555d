#pragma once
// The virtual-camera package: virtual cameras that compute a view each frame,
// extensions that adjust it, and a mixing camera that blends the views of its
// children into a real Camera.
//
// When it runs. After every LateUpdate of the frame (engine/world.h, step 5),
// each active, enabled MixingCamera runs the pipeline of each of its child
// virtual cameras, then writes the blend into its outputCamera's transform and
// field of view. So the views follow targets as the frame left them, and the
// renderer draws the blend of this frame. A virtual camera that no active
// mixing camera holds is not run.
//
// The pipeline of one virtual camera, in this order, with the extension hook
// called after each stage (CameraExtension on the virtual camera's object, in
// their order on the object):
//   Body      places the camera: follow's world position + followOffset,
//             approached with `damping` (per axis, seconds to cover about two
//             thirds of the way; 0 is rigid). Without a follow target the
//             position is the virtual camera's own world position.
//   Aim       turns it: to look at lookAt's world position + lookAtOffset.
//             Without a lookAt target the orientation is the virtual camera's
//             own world rotation. Looking at a point at the camera's own
//             position keeps the previous orientation.
//   Noise     shakes it: a smooth, deterministic wobble of the position of
//             noiseAmplitude world units at noiseFrequency cycles a second,
//             plus every shake added with AddShake, fading out linearly.
//             Nothing is drawn from the random source, so runs repeat.
//   Finalize  nothing of its own; extensions get the finished state.
// What a stage leaves in the state is what the next stage starts from (an
// extension that moves the position after Body moves the point Aim looks
// from). Damping remembers the position as it stood after the Body hooks.
// The first run of a camera, and the first after its object was activated
// again, is not damped: the camera starts in place even while the time scale
// is 0 (the level's start phase). Frame time is scaled time.
//
// Blending. Child i of a mixing camera is the i-th direct child object that
// carries a VirtualCamera (in child order, active or not); its weight is
// GetWeight(i). A negative weight counts as 0, and a child that is inactive
// or disabled adds nothing. The blend divides by the sum of the weights that
// count, so weights need not sum to 1: {2, 2} blends like {0.5, 0.5}, and {0,
// 7} shows child 1 alone. Positions and fields of view are weighted means;
// orientations a normalised weighted sum of quaternions (turned to one
// hemisphere first), which for two views is the usual normalised lerp. When
// no weight counts (all zero, or no live child) the output camera is not
// written that frame and keeps the view it had.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace Platform {

class VirtualCamera;

enum class CameraStage : std::uint8_t { Body, Aim, Noise, Finalize };

// What a virtual camera's pipeline produces; extensions may change any of it.
struct CameraState {
    Vector3 rawPosition{0, 0, 0};
    Quaternion rawOrientation{1, 0, 0, 0};
    float fieldOfView = 60.0f;
};

// Base of components that adjust a virtual camera's view. Put it on the
// virtual camera's object.
class CameraExtension : public Component {
public:
    // Called after each pipeline stage with the state as that stage left it.
    virtual void PostPipelineStageCallback(VirtualCamera& camera, CameraStage stage, CameraState& state,
                                           float deltaTime) = 0;

    static void Describe(ClassBuilder<CameraExtension>&) {}
};

class VirtualCamera final : public Component {
public:
    // Body.
    Ref<GameObject> follow;
    Vector3 followOffset{0, 0, 0};
    Vector3 damping{0, 0, 0};
    // Aim.
    Ref<GameObject> lookAt;
    Vector3 lookAtOffset{0, 0, 0};
    // Noise.
    float noiseAmplitude = 0;
    float noiseFrequency = 1;
    // Lens.
    float fieldOfView = 60.0f;

    // Adds a shake of `amplitude` world units that fades to nothing over
    // `seconds` of scaled time (a hit). Shakes add up; at most a few run at once,
    // the weakest giving way to a new one.
    void AddShake(float amplitude, float seconds);
    // The state of the last pipeline run.
    const CameraState& State() const { return _state; }
    // Runs the pipeline once; the mixing camera does this each frame.
    const CameraState& UpdatePipeline(float deltaTime);

    void OnEnable() override { _fresh = true; }

    static void Describe(ClassBuilder<VirtualCamera>& c) {
        c.Field<&VirtualCamera::follow>("follow");
        c.Field<&VirtualCamera::followOffset>("followOffset");
        c.Field<&VirtualCamera::damping>("damping");
        c.Field<&VirtualCamera::lookAt>("lookAt");
        c.Field<&VirtualCamera::lookAtOffset>("lookAtOffset");
        c.Field<&VirtualCamera::noiseAmplitude>("noiseAmplitude");
        c.Field<&VirtualCamera::noiseFrequency>("noiseFrequency");
        c.Field<&VirtualCamera::fieldOfView>("fieldOfView");
    }

private:
    struct Shake {
        float amplitude = 0, duration = 0, left = 0;
    };
    void RunHooks(CameraStage stage, float deltaTime);

    CameraState _state;
    // The extensions on this object, listed again only when the scene's
    // objects or components changed (the hierarchy version of the world).
    std::vector<CameraExtension*> _extensions;
    const void* _extensionsWorld = nullptr;
    std::uint64_t _extensionsListed = 0;
    Vector3 _bodyPosition{0, 0, 0};
    // The share of the way each axis's damping covers in a frame, kept for
    // the frame time and damping it was worked out for (the same frame after
    // frame), so the exponential runs only when either changes.
    Vector3 _shareDamping{-1, -1, -1};
    float _shareDeltaTime = -1;
    Vector3 _share{0, 0, 0};
    double _noiseTime = 0;
    Shake _shakes[4];
    bool _fresh = true;
};

// Blends the views of its child virtual cameras by weight into outputCamera.
class MixingCamera final : public Component {
public:
    Ref<Camera> outputCamera;
    // Weight of child i; children past the end weigh 0.
    std::vector<float> weights{1.0f};

    float GetWeight(int child) const;
    // Grows the list when needed (a write past the end allocates once).
    void SetWeight(int child, float weight);
    // The VirtualCamera of child i, or nullptr.
    VirtualCamera* ChildCamera(int child) const;
    // The blend as last written, and whether anything was written.
    const CameraState& State() const { return _state; }
    bool HasState() const { return _hasState; }
    // Runs the children's pipelines and writes the blend; the engine calls it
    // once a frame after LateUpdate.
    void UpdateCameras(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(ClassBuilder<MixingCamera>& c) {
        c.Field<&MixingCamera::outputCamera>("outputCamera");
        c.Field<&MixingCamera::weights>("weights");
    }

private:
    void TraceBlend(float total);

    CameraState _state;
    bool _hasState = false;
    // The normalised weights of children 0 and 1 last traced.
    float _traced[2] = {-1, -1};
};

}  // namespace Platform
