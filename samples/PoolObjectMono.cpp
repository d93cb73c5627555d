/*
 * The pool's two hooks switch the whole game object, not just this component.
 */
#include "samples/PoolObjectMono.h"

namespace Template::Scripts::Samples {

void PoolObjectMono::OnEnterPool() { GetGameObject().SetActive(false); }

void PoolObjectMono::OnExitPool() { GetGameObject().SetActive(true); }

}  // namespace Template::Scripts::Samples
