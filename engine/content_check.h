#pragma once
// The content check behind the runner's --check-content.
#include <string>

namespace Engine {

// Builds, in a world of its own and without running any hook, every scene of
// the manifest with every prefab and asset they reach, plus every file under
// resources/ and prefabs/ (code loads those by name or path). Each problem is
// logged as one error line; returns how many distinct problems there were.
int CheckContent(const std::string& contentDir);

}  // namespace Engine
