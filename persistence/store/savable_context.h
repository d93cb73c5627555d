#pragma once
// Where a store keeps its save file. The caller chooses the path; there is no default.
#include <string>

namespace Template::Scripts::Savable {

struct SavableContext {
    std::string SourceFilePath;
};

}  // namespace Template::Scripts::Savable
