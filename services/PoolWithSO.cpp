#include "services/PoolWithSO.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/log.h"

namespace Template::Scripts::Pools::detail {
namespace {

std::string Readable(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

void ReportNothingPooled(const std::type_info& keyType, const std::type_info& elementType) {
    Platform::Log::Error("PoolWithSO<" + Readable(keyType) + ", " + Readable(elementType) +
                         ">::GetFromPool: the missing action pooled nothing under the key (of type " +
                         Readable(keyType) + "); nothing is returned");
}

}  // namespace Template::Scripts::Pools::detail
