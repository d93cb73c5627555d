// Feeds arbitrary bytes to the preferences reader: it must never crash or
// throw, and a document it accepts must write back to one that reads as the
// same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/log.h"
#include "engine/preferences.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::SetLogSink([](Platform::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::Preferences::Values values;
    if (Engine::Preferences::ReadDocument(text, values)) return 0;  // refused: fine
    Engine::Preferences::Values again;
    if (Engine::Preferences::ReadDocument(Engine::Preferences::WriteDocument(values), again)) std::abort();
    // The reader takes only valid UTF-8, so every key comes back as it was.
    if (again != values) std::abort();
    return 0;
}
