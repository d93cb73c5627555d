#pragma once
// The configurations a tooth may switch to. Several of one grade may be
// listed; only the first of each grade is ever chosen.
#include <vector>

#include "gameplay/Teeth.h"
#include "platform/registry.h"

namespace Project::Scripts::Teeth {

class TeethValList : public Platform::Asset {
public:
    std::vector<Platform::Ref<Teeth>> teeths;

    static void Describe(Platform::ClassBuilder<TeethValList>& c) { c.Field<&TeethValList::teeths>("teeths"); }
};

}  // namespace Project::Scripts::Teeth
