#pragma once
// The engine's persistent key-value store of 32-bit integers.
#include <cstdint>
#include <string_view>

namespace Platform::Preferences {
std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
void SetInt(std::string_view key, std::int32_t value);
bool HasKey(std::string_view key);
}  // namespace Platform::Preferences
