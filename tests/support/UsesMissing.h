#pragma once
// A component whose per-frame hook uses a reference that was never set: the
// engine's missing-reference error thrown in the middle of a hook, for the
// tests of how the frame loop catches it (the host's and the browser's).
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace TestSupport {

class UsesMissing : public Platform::Component {
public:
    Platform::Ref<Platform::ParticleSystem> stream;
    int updates = 0;
    void Update() override {
        ++updates;
        stream->Play();
        ++updates;  // never reached: the empty reference throws
    }
    static void Describe(Platform::ClassBuilder<UsesMissing>& c) { c.Field<&UsesMissing::stream>("stream"); }
};

}  // namespace TestSupport
