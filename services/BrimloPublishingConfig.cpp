#include "services/BrimloPublishingConfig.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace Template::Scripts::Configs {

namespace {
constexpr const char* kResourceName = "BrimloPublishingConfig";
}

Platform::Ref<BrimloPublishingConfig> BrimloPublishingConfig::Get() {
    Platform::Asset* asset = Platform::Resources::LoadAsset(kResourceName);
    auto* config = dynamic_cast<BrimloPublishingConfig*>(asset);
    // A missing asset has been reported by the loader; an asset of another
    // kind under this name has not.
    if (asset && !config) {
        const char* kind = asset->Class() ? asset->Class()->name.c_str() : "an unregistered kind";
        Platform::Log::Error(std::string("resource \"") + kResourceName + "\" (" + asset->Path() + ") is a " + kind +
                             ", not a BrimloPublishingConfig");
    }
    Platform::Ref<BrimloPublishingConfig> ref(config);
    ref.SetFieldName(kResourceName);
    return ref;
}

}  // namespace Template::Scripts::Configs
