#pragma once
// What the renderer draws, held as data: particle systems, cameras, canvases.
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace Platform {

// A particle emitter. Play and Stop act on this system and, by default, on the
// systems of its descendants.
class ParticleSystem : public Component {
public:
    void Play(bool withChildren = true);
    // Stops emitting; particles already out live out their lifetime.
    void Stop(bool withChildren = true);
    bool IsPlaying() const { return _playing; }
    bool IsEmitting() const { return _playing; }

    // Authored look.
    bool playOnAwake = false;
    float startSizeMin = 0.1f;
    float startSizeMax = 0.1f;
    float startLifetime = 1.0f;
    float startSpeed = 1.0f;
    float emissionRate = 10.0f;
    Color startColor{};

    void Awake() override;

    template <class B>
    static void Describe(B& c) {
        c.template Field<&ParticleSystem::playOnAwake>("playOnAwake");
        c.template Field<&ParticleSystem::startSizeMin>("startSizeMin");
        c.template Field<&ParticleSystem::startSizeMax>("startSizeMax");
        c.template Field<&ParticleSystem::startLifetime>("startLifetime");
        c.template Field<&ParticleSystem::startSpeed>("startSpeed");
        c.template Field<&ParticleSystem::emissionRate>("emissionRate");
        c.template Field<&ParticleSystem::startColor>("startColor");
    }

private:
    bool _playing = false;
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color backgroundColor{0.2f, 0.3f, 0.5f, 1};

    template <class B>
    static void Describe(B& c) {
        c.template Field<&Camera::fieldOfView>("fieldOfView");
        c.template Field<&Camera::nearClip>("nearClip");
        c.template Field<&Camera::farClip>("farClip");
        c.template Field<&Camera::backgroundColor>("backgroundColor");
    }
};

// A user-interface canvas; screen-space unless a world camera is set.
class Canvas : public Component {
public:
    Ref<Camera> worldCamera;

    template <class B>
    static void Describe(B& c) {
        c.template Field<&Canvas::worldCamera>("worldCamera");
    }
};

}  // namespace Platform
