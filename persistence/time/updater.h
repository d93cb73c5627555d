#pragma once
// Something that runs once per frame through a TimeService.

namespace Template::Scripts::Time {

class IUpdater {
public:
    virtual ~IUpdater() = default;
    // deltaTime is shared by all updaters of one tick: a change made here is what the
    // updaters after this one receive.
    virtual void OnUpdate(float& deltaTime) = 0;
};

}  // namespace Template::Scripts::Time
