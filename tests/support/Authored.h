#pragma once
// Sets authored values through a kind's registered field table, the way the
// content loader does, so a test also proves the field's name and type.
#include <gtest/gtest.h>

#include <typeindex>

#include "platform/registry.h"

namespace TestSupport {

// The field `name` of a component or asset, of type F. A missing field or a
// field of another type is a test failure (and a scratch value is returned).
template <class F, class Owner>
F& Authored(Owner& owner, const char* name) {
    static F scratch{};
    // Assets made in code have no class attached; their registered kind stands in.
    const Platform::ClassInfo* cls =
        owner.Class() ? owner.Class() : Platform::FindClass(std::type_index(typeid(Owner)));
    const Platform::FieldInfo* field = cls ? cls->FindField(name) : nullptr;
    if (!field) {
        ADD_FAILURE() << "no authored field \"" << name << "\" on " << (cls ? cls->name : "an unregistered kind");
        return scratch;
    }
    if (field->type != &Platform::detail::DescOf<F>()) {
        ADD_FAILURE() << "authored field \"" << name << "\" has type " << field->type->name;
        return scratch;
    }
    if constexpr (std::is_base_of_v<Platform::Component, Owner>)
        return *static_cast<F*>(field->address(static_cast<Platform::Component*>(&owner)));
    else
        return *static_cast<F*>(field->address(static_cast<Platform::Asset*>(&owner)));
}

}  // namespace TestSupport
