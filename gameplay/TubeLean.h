#pragma once
// Sits on the tube: the body leans into a sideways move, the harder the
// faster, and squashes for a moment when a hole or a saw hits it. Both are
// the body's look only (the bulge modifier's lean and squash): the tube's
// object, its volumes and the camera it carries do not turn.
#include "composition/InjectedMono.h"
#include "gameplay/OnPasteHit.h"
#include "platform/mesh_deformation.h"

namespace Project::Scripts::Feedback {

class TubeLean : public Template::Scripts::DI::InjectedMono {
public:
    void OnSyncStart() override;
    void LateUpdate() override;

    Platform::Ref<Platform::BulgeModifier> body;
    // Degrees of lean per unit a second of sideways speed, and the most.
    float leanPerSpeed = 2.5f;
    float maxLean = 16;
    // How quickly the lean follows the move (per second).
    float follow = 10;
    // The squash at its deepest (0 to 1) and how long a hit's lasts.
    float squashDepth = 0.45f;
    float squashSeconds = 0.4f;

    // The lean a sideways speed asks for: into the move, within the most.
    float LeanFor(float sidewaysSpeed) const;

    static void Describe(Platform::ClassBuilder<TubeLean>& c);

private:
    void OnHit(OnPasteHit);

    float _lastX = 0;
    bool _placed = false;
    float _squashLeft = 0;
};

}  // namespace Project::Scripts::Feedback
