#pragma once
// Steers its object sideways by the pointer's horizontal drag while the level
// is in play; a move that would leave the (exclusive) x band is refused whole.
#include "composition/InjectedMono.h"
#include "gameplay/LevelController.h"
#include "platform/math.h"

namespace Project::Scripts::ToothPaste {

class SwipeController : public Template::Scripts::DI::InjectedMono {
public:
    void Update() override;

    // Share of the drag applied per frame: frame time x axisSpeed, at most 1.
    float axisSpeed = 0;

    static void Describe(Platform::ClassBuilder<SwipeController>& c);

private:
    void SwipeControl(bool isInGame);

    float _minX = 0;
    float _maxX = 0;
    Platform::Ref<Level::LevelController> _switchContr;
    // x and z: the pointer at the previous steering frame (or the press); y:
    // the object's own height then. One pixel of drag is one scene unit.
    Platform::Vector3 _initialMousePosition{0, 0, 0};
    Platform::Vector3 _currentMousePosition{0, 0, 0};
};

}  // namespace Project::Scripts::ToothPaste
