/*
 * Describe declares the field as a Get point under its own name, and Start uses it without a
 * check, so injection must be complete before the first frame.
 */
#include "samples/GetRigidbody.h"

#include "composition/Markers.h"
#include "platform/log.h"

namespace Template::Scripts::Samples {

void GetRigidbody::Describe(Platform::ClassBuilder<GetRigidbody>& c) {
    c.Base<DI::InjectedMono>();
    c.Point<&GetRigidbody::_rigidbody, DI::Get>("_rigidbody");
}

void GetRigidbody::Start() { Platform::Log::Info(_rigidbody->GetGameObject().Name()); }

}  // namespace Template::Scripts::Samples
