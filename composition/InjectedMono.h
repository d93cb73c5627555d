#pragma once
// Base of every injected scene component: on creation it hands itself to the
// scene's container, which fills its injection points and starts it.
#include "composition/SignalBus.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts {
// Level bookkeeping of the flow layer; it derives from InjectedMono itself,
// so the two refer to each other and the point is registered by that layer.
class SceneProgression;
}  // namespace Template::Scripts

namespace Template::Scripts::DI {

class InjectedMono : public Platform::Component {
public:
    // The creation hook belongs to injection; derived classes use the start
    // callbacks instead.
    void Awake() final;

    // Called by the container only: all OnSyncStart of a scene's components
    // run before any OnSyncAfterStart.
    virtual void OnSyncStart() {}
    virtual void OnSyncAfterStart() {}

    static void Describe(Platform::ClassBuilder<InjectedMono>& c);

protected:
    Platform::Ref<Signal::SignalBus> _signalBus;
    Platform::Ref<SceneProgression> _sceneProgression;

    friend struct InjectedMonoPoints;
};

// Marks an injected component that is itself offered for injection to every
// injected component of its scene. Must not sit under the system object.
class SingleMono : public InjectedMono {
public:
    static void Describe(Platform::ClassBuilder<SingleMono>& c) { c.Base<InjectedMono>(); }
};

// The scene-progression point is registered by the layer that defines
// SceneProgression, where its class is complete.
struct InjectedMonoPoints {
    static void RegisterSceneProgressionPoint();
};

}  // namespace Template::Scripts::DI
