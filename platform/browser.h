#pragma once
// Opening an address in the system browser. The address is handed over as one
// argument, never through a shell.
#include <string_view>

namespace Platform::Browser {
// False when the platform could not hand the address over.
bool OpenUrl(std::string_view url);
}  // namespace Platform::Browser
