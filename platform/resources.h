#pragma once
// Configuration assets loaded by name ("BrimloPublishingConfig" finds
// resources/BrimloPublishingConfig.json under the content folder).
#include <string_view>

#include "platform/registry.h"

namespace Platform::Resources {

// The asset, or nullptr (with an error logged) when missing or malformed.
Asset* LoadAsset(std::string_view name);

template <class T>
T* Load(std::string_view name) {
    return dynamic_cast<T*>(LoadAsset(name));
}

}  // namespace Platform::Resources
