#pragma once
// Pool sample: each release of the space key takes an object from the pool
// of PoolObjectMono (a new copy of the template while the pool is empty) and
// puts it back two seconds of scaled time later, which hides it. The pool is
// process-wide, so the controller empties it when it goes.
#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "samples/PoolObjectMono.h"

namespace Template::Scripts::Samples {

class PoolController : public Platform::Component {
public:
    // The scene object copied for a new pooled object; a copy is as active as
    // the template is when it is made.
    Platform::Ref<PoolObjectMono> poolObjectTemplate;

    void Update() override;
    void OnDestroy() override;

    static void Describe(Platform::ClassBuilder<PoolController>& c) {
        c.Field<&PoolController::poolObjectTemplate>("poolObjectTemplate");
    }

private:
    PoolObjectMono* MakeFromTemplate();
    Platform::Routine ReturnToPool(Platform::Ref<PoolObjectMono> taken);
};

}  // namespace Template::Scripts::Samples
