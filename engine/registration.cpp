/*
 * Ties each C++ type to the string that content uses for it, in one flat run of Register calls.
 * The type comes from the template argument and the name from the literal, so renaming a class
 * leaves content working as long as its string stays.
 */
#include "engine/registration.h"

#include "engine/sound.h"

#include "platform/animation.h"
#include "platform/mesh_deformation.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "platform/virtual_camera.h"

namespace Engine {

void RegisterEngineKinds() {
    Platform::Register<Platform::ParticleSystem>("ParticleSystem");
    Platform::Register<Platform::Camera>("Camera");
    // The interface walk in render_list.cpp looks up Canvas, RectTransform, Image and Text with
    // FindClass by type and compares class pointers; only a component without a class goes through
    // dynamic_cast.
    Platform::Register<Platform::Canvas>("Canvas");
    Platform::Register<Platform::Material>("Material");
    Platform::Register<Platform::Mesh>("Mesh");
    Platform::Register<Platform::Texture>("Texture");
    Platform::Register<Platform::SpriteAtlas>("SpriteAtlas");
    Platform::Register<Platform::MeshRenderer>("MeshRenderer");
    Platform::Register<Platform::AnimationClip>("AnimationClip");
    Platform::Register<Platform::AnimatorController>("AnimatorController");
    Platform::Register<Platform::Animator>("Animator");
    Platform::Register<Platform::BulgeModifier>("BulgeModifier");
    Platform::Register<Platform::BoxCollider>("BoxCollider");
    Platform::Register<Platform::SphereCollider>("SphereCollider");
    Platform::Register<Platform::Rigidbody>("Rigidbody");
    Platform::Register<Platform::RectTransform>("RectTransform");
    Platform::Register<Platform::Image>("Image");
    Platform::Register<Platform::Text>("Text");
    Platform::Register<Platform::Button>("Button");
    Platform::Register<Platform::CameraExtension>("CameraExtension");
    Platform::Register<Platform::VirtualCamera>("VirtualCamera");
    Platform::Register<Platform::MixingCamera>("MixingCamera");
    // The one type here from Engine rather than Platform; its string carries no namespace either.
    Platform::Register<Sound>("Sound");
}

}  // namespace Engine
