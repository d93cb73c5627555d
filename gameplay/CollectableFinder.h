#pragma once
// Marks a refill pickup (an object with a trigger volume) and spins it.
#include "gameplay/Collectable.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Project::Scripts::ToothPaste {

class CollectableFinder : public Platform::Component {
public:
    // 100 degrees per second of scaled time about its own vertical axis.
    void Update() override;

    Platform::Ref<Collectable> amountNumber;

    static void Describe(Platform::ClassBuilder<CollectableFinder>& c) {
        c.Field<&CollectableFinder::amountNumber>("amountNumber");
    }
};

}  // namespace Project::Scripts::ToothPaste
