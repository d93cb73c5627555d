// Material properties and animator parameters: named values in small vectors,
// found by a linear search. A name is stored once, on its first write; later
// writes and every read reuse it, so per-frame use does not allocate.
#include <algorithm>
#include <cmath>

#include "platform/rendering.h"

namespace Platform {

// ---------------------------------------------------------------- material

Material::Property* Material::Find(std::string_view name) {
    // Properties are mostly set and read in the same order frame after frame:
    // the one after the last found is tried first. Names are unique, so this
    // finds what the search from the start would.
    if (_next < _properties.size() && _properties[_next].name == name) return &_properties[_next++];
    auto it = std::find_if(_properties.begin(), _properties.end(), [&](const Property& p) { return p.name == name; });
    if (it == _properties.end()) return nullptr;
    _next = static_cast<std::size_t>(it - _properties.begin()) + 1;
    return &*it;
}

const Material::Property* Material::Find(std::string_view name) const {
    return const_cast<Material*>(this)->Find(name);
}

Material::PropertyId Material::SetVector(std::string_view name, Vector4 value) {
    Property* p = Find(name);
    if (!p) {
        _properties.push_back({std::string(name), value});
        p = &_properties.back();
    }
    p->value = value;
    return {static_cast<std::uint32_t>(p - _properties.data())};
}

// An unknown name reads as zero, like a property the shader never set.
Vector4 Material::GetVector(std::string_view name) const {
    const Property* p = Find(name);
    return p ? p->value : Vector4(0);
}

// A float is held as a vector with the value in x.
Material::PropertyId Material::SetFloat(std::string_view name, float value) {
    return SetVector(name, Vector4(value, 0, 0, 0));
}

float Material::GetFloat(std::string_view name) const { return GetVector(name).x; }

bool Material::HasProperty(std::string_view name) const { return Find(name) != nullptr; }

// ---------------------------------------------------------------- animator

Animator::Parameter& Animator::At(std::string_view name) {
    auto it = std::find_if(_parameters.begin(), _parameters.end(), [&](const Parameter& p) { return p.name == name; });
    if (it != _parameters.end()) return *it;
    _parameters.push_back({std::string(name)});
    return _parameters.back();
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    auto it = std::find_if(_parameters.begin(), _parameters.end(), [&](const Parameter& p) { return p.name == name; });
    return it == _parameters.end() ? nullptr : &*it;
}

void Animator::SetFloat(std::string_view name, float value) { At(name).value = value; }

float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->value : 0.0f;
}

// Stays set until reset: there is no state machine here to consume it.
void Animator::SetTrigger(std::string_view name) {
    Parameter& p = At(name);
    p.trigger = true;
    ++p.triggerCount;
}

void Animator::ResetTrigger(std::string_view name) {
    // Nothing to reset under a name never set; storing it would allocate.
    for (Parameter& p : _parameters)
        if (p.name == name) p.trigger = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->trigger;
}

int Animator::TriggerCount(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->triggerCount : 0;
}

}  // namespace Platform

namespace Platform {

// ---------------------------------------------------------------- mesh

void Mesh::Assign(std::vector<MeshVertex> vertices, std::vector<std::uint16_t> indices) {
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    _radius = 0;
    for (const MeshVertex& v : _vertices)
        _radius = std::max(_radius, std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                              v.position[2] * v.position[2]));
}

}  // namespace Platform
