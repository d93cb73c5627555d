#pragma once
// The engine's log: one text line per call, three levels.
#include <string_view>

namespace Platform {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
}  // namespace Log

}  // namespace Platform
