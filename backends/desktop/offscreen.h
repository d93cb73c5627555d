#pragma once
// Rendering with no display at all: an OpenGL ES 3.0 context on EGL's
// surfaceless platform (Mesa), for screenshots and tests. Frames go into the
// renderer's own framebuffer, so no window surface is needed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GlBackend {

class OffscreenContext {
public:
    // Creates the context, makes it current on this thread and loads the GL
    // function table; nullptr with a message when EGL cannot provide one.
    static std::unique_ptr<OffscreenContext> Create(std::string& error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)".
    const std::string& Description() const { return _description; }

private:
    OffscreenContext() = default;
    void* _display = nullptr;
    void* _context = nullptr;
    std::string _description;
};

// Writes RGBA pixels (top row first) as a PNG file; false with a message
// naming the file when it cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace GlBackend
