#pragma once
// Get point sample: the rigid body on this component's own object is filled
// in by injection, and on the first frame the object's name is logged.
#include "composition/InjectedMono.h"
#include "platform/physics.h"

namespace Template::Scripts::Samples {

class GetRigidbody : public DI::InjectedMono {
public:
    void Start() override;

    static void Describe(Platform::ClassBuilder<GetRigidbody>& c);

private:
    Platform::Ref<Platform::Rigidbody> _rigidbody;
};

}  // namespace Template::Scripts::Samples
