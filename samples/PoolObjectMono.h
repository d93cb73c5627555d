#pragma once
// Pool sample: a scene object that hides while it waits in a pool and shows
// again when it is taken out.
#include "platform/registry.h"
#include "platform/scene.h"
#include "services/IPoolObject.h"

namespace Template::Scripts::Samples {

class PoolObjectMono : public Platform::Component, public Pools::IPoolObject {
public:
    void OnEnterPool() override;
    void OnExitPool() override;

    static void Describe(Platform::ClassBuilder<PoolObjectMono>&) {}
};

}  // namespace Template::Scripts::Samples
