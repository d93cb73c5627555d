#include "samples/PoolController.h"

#include "platform/input.h"
#include "services/Pool.h"

namespace Template::Scripts::Samples {

namespace {
using ObjectPool = Pools::Pool<PoolObjectMono>;
constexpr float kSecondsOut = 2.0f;
}  // namespace

void PoolController::Update() {
    if (!Platform::Input::KeyUp(Platform::Key::Space)) return;
    PoolObjectMono* taken = ObjectPool::GetFromPool([this] { return MakeFromTemplate(); });
    // A copy that could not be made has been logged; there is nothing to return.
    if (taken) StartRoutine(ReturnToPool(Platform::Ref<PoolObjectMono>(taken)));
}

void PoolController::OnDestroy() { ObjectPool::ForceClearAll(); }

PoolObjectMono* PoolController::MakeFromTemplate() {
    Platform::GameObject* copy = Platform::Scenes::Instantiate(poolObjectTemplate->GetGameObject());
    return copy ? copy->GetComponent<PoolObjectMono>() : nullptr;
}

Platform::Routine PoolController::ReturnToPool(Platform::Ref<PoolObjectMono> taken) {
    co_await Platform::WaitForSeconds{kSecondsOut};
    // The object may have gone with its scene meanwhile; the pool ignores null.
    ObjectPool::SetInPool(taken.Get());
}

}  // namespace Template::Scripts::Samples
