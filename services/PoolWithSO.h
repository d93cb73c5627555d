#pragma once
// A process-wide first-in, first-out pool per key object (compared by
// identity) within an element type: prefabs keyed by the asset that
// describes them. Main thread only; searches are linear.
//
// Like Pool<T>, it passes over pooled objects that died with their scene.
#include <functional>
#include <type_traits>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/type_name.h"
#include "services/IPoolObject.h"

namespace Template::Scripts::Pools {

namespace detail {
// Logs that onMissing left nothing to take under a key of this type.
void ReportNothingPooled(std::string_view keyType, std::string_view elementType);
}  // namespace detail

template <class Q, class T>
class PoolWithSO {
    static_assert(std::is_base_of_v<IPoolObject, T>, "pooled objects implement IPoolObject");

public:
    struct PoolObj {
        Platform::Ref<Q> Id;
        std::vector<Platform::Ref<T>> List;
    };

    // The object under id that has waited longest, told OnExitPool. When none
    // waits, onMissing runs once and is expected to pool a new object under id
    // with SetInPool; that object then comes out. If it pooled nothing under
    // id, the result is empty and an error names the key type.
    static T* GetFromPool(Q* id, const std::function<void()>& onMissing) {
        PoolObj* record = Find(id);
        if (!record || !HasLive(*record)) {
            if (onMissing) onMissing();
            // onMissing may have added or removed records: search again.
            record = Find(id);
            if (!record || !HasLive(*record)) {
                detail::ReportNothingPooled(Platform::TypeName<Q>(), Platform::TypeName<T>());
                return nullptr;
            }
        }
        T* obj = record->List.front().Get();
        record->List.erase(record->List.begin());
        obj->OnExitPool();
        return obj;
    }

    // Always tells obj OnEnterPool; adds it under id only once.
    static void SetInPool(Q* id, T* obj) {
        if (!obj) return;
        obj->OnEnterPool();
        PoolObj* record = Find(id);
        if (!record) {
            _pool.push_back(PoolObj{Platform::Ref<Q>(id), {}});
            _pool.back().List.emplace_back(obj);
            return;
        }
        for (const auto& waiting : record->List)
            if (waiting.Get() == obj) return;
        record->List.emplace_back(obj);
    }

    // Drops every key and every waiting object without telling them.
    static void ForceClearAll() { _pool.clear(); }

    static const std::vector<PoolObj>& Records() { return _pool; }

private:
    static PoolObj* Find(Q* id) {
        if (!id) return nullptr;
        for (auto& record : _pool)
            if (record.Id.Get() == id) return &record;
        return nullptr;
    }

    // Drops dead objects from the front; true when a live one is there.
    static bool HasLive(PoolObj& record) {
        while (!record.List.empty() && !record.List.front().Get()) record.List.erase(record.List.begin());
        return !record.List.empty();
    }

    inline static std::vector<PoolObj> _pool;
};

}  // namespace Template::Scripts::Pools
