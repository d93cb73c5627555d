#pragma once
// How a test starts the game: the content folder, the game's kinds, a seed.
#include <cstdint>
#include <string>

#include "app/registration.h"
#include "engine/host.h"

namespace TestSupport {

inline Engine::StartOptions GameStart(std::uint64_t seed, const std::string& contentDir = TP_CONTENT_DIR) {
    Engine::StartOptions options;
    options.contentDir = contentDir;
    options.registerKinds = RegisterAllKinds;
    options.seed = seed;
    return options;
}

}  // namespace TestSupport
