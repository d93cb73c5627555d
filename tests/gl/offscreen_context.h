#pragma once
// One offscreen OpenGL ES context for the whole test executable: EGL
// displays are process-wide, so every test file shares this one.
#include <memory>
#include <string>

#include "backends/desktop/offscreen.h"

namespace TestSupport {

// The context, or nullptr with why when the machine cannot make one.
inline GlBackend::OffscreenContext* OffscreenContext(std::string& why) {
    static std::string error;
    static std::unique_ptr<GlBackend::OffscreenContext> context = GlBackend::OffscreenContext::Create(error);
    why = error;
    return context.get();
}

}  // namespace TestSupport
