#pragma once
// Display settings of one tooth configuration, held inside a Teeth asset.
#include "platform/rendering.h"

namespace Project::Scripts::Teeth {

struct TeethSettings {
    // The material a tooth of this configuration shows.
    Platform::Ref<Platform::Material> teethColor;
};

}  // namespace Project::Scripts::Teeth
