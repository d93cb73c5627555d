#pragma once
// Told when it goes into a pool and when it comes out, so that a pooled scene
// object can hide while it waits.
namespace Template::Scripts::Pools {

class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    virtual void OnEnterPool() = 0;
    virtual void OnExitPool() = 0;
};

}  // namespace Template::Scripts::Pools
