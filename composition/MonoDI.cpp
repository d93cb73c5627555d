/*
 * Builds the list of injectable objects once, when the container is first looked up, and fills
 * each component passed to FixDependencies from it. Components arriving before Start are queued
 * and started together; later ones start at once. Objects created after the list is built are not
 * added to it.
 */
#include "composition/MonoDI.h"

#include <typeindex>

#include "composition/InjectedMono.h"
#include "composition/SceneObjectUtils.h"
#include "platform/log.h"

namespace Template::Scripts::DI {

Platform::Ref<MonoDI> MonoDI::_instance;

namespace {
// Type and address both describe the most-derived object, so the untyped pointer agrees with its
// type_index.
Injectable Offer(Platform::Component* c) { return {std::type_index(typeid(*c)), dynamic_cast<void*>(c), c}; }
}  // namespace

MonoDI* MonoDI::Instance() {
    if (MonoDI* live = _instance.Get()) return live;
    MonoDI* found = Platform::Scenes::FindFirstActive<MonoDI>();
    // A failed search stores null, so the next call searches again.
    _instance.Reset(found);
    if (found) found->Init();
    return found;
}

void MonoDI::Init() {
    _toInject.clear();
    std::vector<Platform::Component*> system;
    GetGameObject().GetComponentsInChildren(system, false);
    bool singleUnderSystem = false;
    for (Platform::Component* c : system) {
        _toInject.push_back(Offer(c));
        if (dynamic_cast<SingleMono*>(c)) singleUnderSystem = true;
    }
    // The scene-wide search below would find such a component a second time.
    if (singleUnderSystem)
        Platform::Log::Error(
            "MonoDI: a SingleMono component must not be placed in the system object's template; use a plain scene "
            "component there instead (object '" +
            GetGameObject().Path() + "')");
    for (SingleMono* single : SceneObjectUtils::Find<SingleMono>()) _toInject.push_back(Offer(single));
    _bus = std::make_unique<Signal::SignalBus>();
    _toInject.push_back({std::type_index(typeid(Signal::SignalBus)), _bus.get(), nullptr});
}

void MonoDI::FixDependencies(InjectedMono& injectedMono) {
    _generalInstaller.Inject(injectedMono, _toInject);
    if (!_wasStart) {
        // Already injected here; only its start callbacks wait.
        _injectOnStart.emplace_back(&injectedMono);
        return;
    }
    injectedMono.OnSyncStart();
    injectedMono.OnSyncAfterStart();
}

void MonoDI::Start() {
    for (auto& c : _injectOnStart)
        if (InjectedMono* live = c.Get()) live->OnSyncStart();
    // A second sweep, so these callbacks can rely on every queued OnSyncStart having run.
    for (auto& c : _injectOnStart)
        if (InjectedMono* live = c.Get()) live->OnSyncAfterStart();
    _wasStart = true;
    _injectOnStart.clear();
}

}  // namespace Template::Scripts::DI
