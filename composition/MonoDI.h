#pragma once
// The scene's injection container. Sits on the system object; builds the
// injection list once, injects every InjectedMono as it is created, and on
// its first frame starts the queued ones in two sweeps.
#include <memory>
#include <vector>

#include "composition/GeneralInstaller.h"
#include "composition/SignalBus.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Template::Scripts::DI {

class InjectedMono;

class MonoDI : public Platform::Component {
public:
    // The current scene's container, found and initialised on first use;
    // nullptr when the scene has no active container.
    static MonoDI* Instance();

    void FixDependencies(InjectedMono& injectedMono);

    // The start phase.
    void Start() override;

    const std::vector<Injectable>& InjectionList() const { return _toInject; }
    bool WasStarted() const { return _wasStart; }
    Signal::SignalBus* Bus() const { return _bus.get(); }

private:
    void Init();

    static Platform::Ref<MonoDI> _instance;
    std::vector<Injectable> _toInject;
    GeneralInstaller _generalInstaller;
    std::vector<Platform::Ref<InjectedMono>> _injectOnStart;
    bool _wasStart = false;
    std::unique_ptr<Signal::SignalBus> _bus;
};

}  // namespace Template::Scripts::DI
