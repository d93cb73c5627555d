/*
 * Numbers the phases of a level and pairs each number with its name for the registry.
 */
#pragma once
// The phases of a level.
#include <cstdint>
#include <utility>

#include "platform/registry.h"

namespace Project::Scripts::Level {

enum class LevelSystem : std::int32_t { Start = 0, Game = 1, FinishWin = 2, FinishLose = 3 };

const char* ToString(LevelSystem phase);

}  // namespace Project::Scripts::Level

template <>
struct Platform::EnumNames<Project::Scripts::Level::LevelSystem> {
    // Names and numbers must stay in step with the enum above.
    static constexpr std::pair<const char*, int> values[] = {
        {"Start", 0}, {"Game", 1}, {"FinishWin", 2}, {"FinishLose", 3}};
};
