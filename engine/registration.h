#pragma once
// Registers the component and asset kinds the engine itself provides, under
// their class names, so that content files may name them: ParticleSystem,
// Camera, Canvas, Material, MeshRenderer, Animator, BulgeModifier,
// BoxCollider, SphereCollider, Rigidbody, RectTransform, Image, Text.
// Safe to call more than once.
namespace Engine {
void RegisterEngineKinds();
}
