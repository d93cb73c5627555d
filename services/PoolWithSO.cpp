/*
 * Builds and logs the error for a keyed pool that stays empty; being outside the template, it
 * takes the two type names as text.
 */
#include "services/PoolWithSO.h"

#include <string>

#include "platform/log.h"

namespace Template::Scripts::Pools::detail {

void ReportNothingPooled(std::string_view keyType, std::string_view elementType) {
    const std::string key(keyType);
    Platform::Log::Error("PoolWithSO<" + key + ", " + std::string(elementType) +
                         ">::GetFromPool: the missing action pooled nothing under the key (of type " + key +
                         "); nothing is returned");
}

}  // namespace Template::Scripts::Pools::detail
