#pragma once
// The product's name, as the app's build gives it (app/CMakeLists.txt): what
// the engine and the hosts name after the product (the saved preferences'
// format, a recording's build, the browser's storage keys and files). Saved
// games and recordings carry it, so a change to it is a change to them.
#include <string_view>

namespace Engine {

std::string_view ProductName();

}  // namespace Engine
