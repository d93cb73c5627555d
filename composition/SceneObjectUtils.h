#pragma once
// Scene search: every component of a kind in the active scene, root objects in
// order, each searched depth-first, inactive objects skipped.
#include <vector>

#include "platform/scene.h"

namespace Template::Scripts::DI {

class SceneObjectUtils {
public:
    template <class T>
    static std::vector<T*> Find() {
        std::vector<T*> found;
        for (Platform::GameObject* root : Platform::Scenes::Roots()) root->GetComponentsInChildren(found, false);
        return found;
    }
};

}  // namespace Template::Scripts::DI
