#pragma once
// The publisher's identifiers for the two SDKs and the frame-rate overlay
// switch; a configuration asset loaded by name at boot.
#include <string>

#include "platform/object.h"
#include "platform/registry.h"

namespace Template::Scripts::Configs {

class BrimloPublishingConfig : public Platform::Asset {
public:
    std::string FacebookId;
    std::string AdjustIdAndroid;
    std::string AdjustIdiOS;
    bool ShowFPS = true;

    // Loads the asset "BrimloPublishingConfig" again on every call. Empty
    // (using it throws the missing-reference error) when there is none; the
    // loader has logged why.
    static Platform::Ref<BrimloPublishingConfig> Get();
    const std::string& GetAdjustId() const { return AdjustIdAndroid; }

    static void Describe(Platform::ClassBuilder<BrimloPublishingConfig>& c) {
        c.Field<&BrimloPublishingConfig::FacebookId>("FacebookId");
        c.Field<&BrimloPublishingConfig::AdjustIdAndroid>("AdjustIdAndroid");
        c.Field<&BrimloPublishingConfig::AdjustIdiOS>("AdjustIdiOS");
        c.Field<&BrimloPublishingConfig::ShowFPS>("ShowFPS");
    }
};

}  // namespace Template::Scripts::Configs
