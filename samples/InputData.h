#pragma once
// The keys of the injection sample's input, as read this frame. Others get it
// as a const reference from InputSystem, which alone writes it.
namespace Template::Scripts::Samples {

struct InputData {
    bool IsUp = false;
    bool IsDown = false;
    bool IsRight = false;
    bool IsLeft = false;
};

}  // namespace Template::Scripts::Samples
