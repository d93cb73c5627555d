#pragma once
// A process-wide first-in, first-out pool per element type. Main thread only;
// meant for small numbers of objects (searches are linear).
//
// Pooled scene objects end with their scene like any other: the pool keeps
// generation-checked references and passes over those that died, so a pool
// that outlives a scene never hands out a destroyed object.
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/object.h"
#include "services/IPoolObject.h"

namespace Template::Scripts::Pools {

template <class T>
class Pool {
    static_assert(std::is_base_of_v<IPoolObject, T>, "pooled objects implement IPoolObject");

public:
    // The object that has waited longest, told OnExitPool; when none waits,
    // what onMissing makes, untouched by the pool.
    static T* GetFromPool(const std::function<T*()>& onMissing) {
        while (!_pool.empty()) {
            T* obj = _pool.front().Get();
            _pool.erase(_pool.begin());
            if (!obj) continue;  // destroyed while it waited
            obj->OnExitPool();
            return obj;
        }
        return onMissing ? onMissing() : nullptr;
    }

    // Always tells obj OnEnterPool; adds it only once.
    static void SetInPool(T* obj) {
        if (!obj) return;
        obj->OnEnterPool();
        for (const auto& waiting : _pool)
            if (waiting.Get() == obj) return;
        _pool.emplace_back(obj);
    }

    // Drops every waiting object without telling it.
    static void ForceClearAll() { _pool.clear(); }

    static std::size_t Count() { return _pool.size(); }

private:
    inline static std::vector<Platform::Ref<T>> _pool;
};

}  // namespace Template::Scripts::Pools
