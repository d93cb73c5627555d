#pragma once
// The tube has touched the finish line: the camera rig starts its blend.
namespace Project::Scripts::ToothPaste {

struct OnTriggerFinishAnimation {
    static constexpr const char* SignalName = "OnTriggerFinishAnimation";
};

}  // namespace Project::Scripts::ToothPaste
