// Feeds arbitrary bytes to the recording reader, as a file and as a link's
// text: it must never crash, hang or throw, and a recording it accepts must
// write back to one that reads as the same run. The reader checks a
// checksum before it believes anything, which random bytes never pass, so
// each input is also read with its checksum made right, as a hostile file's
// would be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/replay.h"

namespace {

void Check(std::string_view bytes) {
    Engine::Replay::Recording run;
    if (Engine::Replay::Decode(bytes, run)) return;  // refused: fine
    Engine::Replay::Recording again;
    if (Engine::Replay::Decode(Engine::Replay::Encode(run), again)) std::abort();
    if (again.steps != run.steps || !(again.checks == run.checks) || !(again.result == run.result) ||
        again.saved != run.saved || again.sceneName != run.sceneName || again.random[0] != run.random[0])
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    if (bytes.size() >= 8) {
        bytes.resize(bytes.size() - 4);
        std::uint32_t h = 2166136261u;
        for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(h >> (8 * i));
        Check(bytes);
    }
    std::string decoded;
    if (!Engine::Replay::FromLinkText(std::string_view(reinterpret_cast<const char*>(data), size), decoded))
        Check(decoded);
    return 0;
}
