#pragma once
// A level's colour set: one colour for each shared material of the level's
// look. AllColors copies it onto the materials, so one set of materials serves
// every level. Created in the authoring tools under "Config/ColorConfig".
#include "platform/math.h"
#include "platform/registry.h"

namespace Project::Scripts::Colors {

class ColorSystem : public Platform::Asset {
public:
    static constexpr const char* MenuName = "Config/ColorConfig";

    Platform::Color pasteColor{};
    Platform::Color gumColor{};
    Platform::Color healthyToothColor{};
    Platform::Color mediumToothColor{};
    // Carried by the set; no material receives it.
    Platform::Color badToothColor{};
    Platform::Color sawColor{};
    Platform::Color paste{};

    static void Describe(Platform::ClassBuilder<ColorSystem>& c) {
        c.Field<&ColorSystem::pasteColor>("pasteColor");
        c.Field<&ColorSystem::gumColor>("gumColor");
        c.Field<&ColorSystem::healthyToothColor>("healthyToothColor");
        c.Field<&ColorSystem::mediumToothColor>("mediumToothColor");
        c.Field<&ColorSystem::badToothColor>("badToothColor");
        c.Field<&ColorSystem::sawColor>("sawColor");
        c.Field<&ColorSystem::paste>("paste");
    }
};

}  // namespace Project::Scripts::Colors
