#pragma once
// One look of a tooth: its grade and its display settings. Shared by every
// tooth that points to it; teeth switch assets, they never change one.
#include "gameplay/HealthLevel.h"
#include "gameplay/TeethSettings.h"
#include "platform/registry.h"

namespace Project::Scripts::Teeth {

class Teeth : public Platform::Asset {
public:
    HealthLevel teethType = HealthLevel::Bad;
    TeethSettings teethVariables;

    static void Describe(Platform::ClassBuilder<Teeth>& c) {
        c.Field<&Teeth::teethType>("teethType");
        c.NestedField<&Teeth::teethVariables, &TeethSettings::teethColor>("teethVariables.teethColor");
    }
};

}  // namespace Project::Scripts::Teeth
