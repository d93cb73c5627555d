#pragma once
// The refill amount of a kind of pickup, shared by the pickups that point to it.
#include "gameplay/CollectableAmount.h"
#include "platform/registry.h"

namespace Project::Scripts::ToothPaste {

class Collectable : public Platform::Asset {
public:
    CollectableAmount CollectableModifier;

    static void Describe(Platform::ClassBuilder<Collectable>& c) {
        c.NestedField<&Collectable::CollectableModifier, &CollectableAmount::Amount>("CollectableModifier.Amount");
    }
};

}  // namespace Project::Scripts::ToothPaste
