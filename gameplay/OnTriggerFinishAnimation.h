#pragma once
// The tube has touched the finish line: the camera rig starts its blend.
namespace _Project::Scripts::ToothPaste {

struct OnTriggerFinishAnimation {
    static constexpr const char* SignalName = "OnTriggerFinishAnimation";
};

}  // namespace _Project::Scripts::ToothPaste
