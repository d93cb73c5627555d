#pragma once
// Where the runner finds its content and keeps its data when not told.
#include <string>
#include <vector>

namespace AppPaths {

// The repository's content folder (compiled in), else content/ next to the
// executable; empty when neither is a folder. tried lists the places looked at.
std::string DefaultContentDir(std::vector<std::string>& tried);

// $XDG_DATA_HOME/toothpaste, else $HOME/.local/share/toothpaste; empty when
// neither variable holds an absolute path.
std::string DefaultDataDir();

}  // namespace AppPaths
