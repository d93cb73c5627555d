#pragma once
// Makes a pickup easy to spot: it bobs up and down about where it was placed
// and turns slowly about the vertical.
#include "platform/registry.h"
#include "platform/scene.h"

namespace Project::Scripts::Feedback {

class Bobbing : public Platform::Component {
public:
    void Start() override;
    void Update() override;

    float height = 0.3f;
    float period = 1.2f;
    // Degrees per second.
    float turnSpeed = 90;

    static void Describe(Platform::ClassBuilder<Bobbing>& c) {
        c.Field<&Bobbing::height>("height");
        c.Field<&Bobbing::period>("period");
        c.Field<&Bobbing::turnSpeed>("turnSpeed");
    }

private:
    Platform::Vector3 _rest{0, 0, 0};
    float _time = 0;
};

}  // namespace Project::Scripts::Feedback
