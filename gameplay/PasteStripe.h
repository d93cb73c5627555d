#pragma once
// Sits on the tube: the paste lays a stripe on every tooth the tube passes
// over, where the tube crosses it. The stripe is the tooth's inactive child of
// the authored name, shown and moved under the tube at the first contact.
#include <string>

#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Project::Scripts::Feedback {

class PasteStripe : public Platform::Component {
public:
    void OnTriggerEnter(Platform::Collider& other) override;

    std::string stripeName = "Stripe";

    static void Describe(Platform::ClassBuilder<PasteStripe>& c) { c.Field<&PasteStripe::stripeName>("stripeName"); }
};

}  // namespace Project::Scripts::Feedback
