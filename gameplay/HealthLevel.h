#pragma once
// The grade of a tooth, and of a hazard placed among the teeth.
#include <cstdint>
#include <utility>

#include "platform/registry.h"

namespace Project::Scripts::Teeth {

enum class HealthLevel : std::int32_t {
    Bad = 0,      // acts as a hole
    Medium = 1,   // dirty, still to be cleaned
    Healthy = 2,  // clean
    Saw = 3,      // a saw hazard
};

}  // namespace Project::Scripts::Teeth

template <>
struct Platform::EnumNames<Project::Scripts::Teeth::HealthLevel> {
    static constexpr std::pair<const char*, int> values[] = {{"Bad", 0}, {"Medium", 1}, {"Healthy", 2}, {"Saw", 3}};
};
