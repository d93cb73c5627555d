#pragma once
// Fills the injection points of one component.
#include <typeindex>
#include <vector>

#include "platform/object.h"

namespace Template::Scripts::DI {

class InjectedMono;

// One object offered for injection: its exact class and its address.
struct Injectable {
    std::type_index type;
    void* object;                      // most-derived address
    const Platform::Object* liveness;  // for engine objects; nullptr for plain ones
};

class GeneralInstaller {
public:
    void Inject(InjectedMono& to, const std::vector<Injectable>& injection) const;
};

}  // namespace Template::Scripts::DI
