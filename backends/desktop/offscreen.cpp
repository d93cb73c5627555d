/*
 * Sets up OpenGL ES rendering without a window, and encodes finished pixels as PNG files. Create
 * goes up a fixed ladder: client extension, display, API, config, current context, and only then
 * the GL functions, since each step needs the one before. Once the display is initialised an
 * OffscreenContext owns it, so a later early return cleans up through the destructor. WritePng
 * needs no context: it works from the pixel vector alone and encodes in memory before it touches
 * the disk.
 */
#include "backends/desktop/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "backends/render/gl_functions.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace GlBackend {
namespace {

void* EglLoader(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Finds name as a whole word in a space-separated list. A plain substring search would accept a
// longer extension that merely contains the name, so a hit counts only with a space or an end of
// the list on both sides; otherwise the search goes on past it.
bool HasExtension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view all(list);
    for (std::size_t at = 0; (at = all.find(name, at)) != std::string_view::npos; at += name.size()) {
        bool starts = at == 0 || all[at - 1] == ' ';
        bool ends = at + name.size() == all.size() || all[at + name.size()] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// eglGetError also resets the stored error, so this must run right after the failing call, and
// once.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error) {
    // Asked without a display, as the answer decides whether one can be opened at all. EGL returns
    // null when it cannot answer that, which HasExtension takes as absent.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0)";
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = EglError("eglInitialize on the surfaceless platform");
        return nullptr;
    }
    std::unique_ptr<OffscreenContext> result(new OffscreenContext);
    result->_display = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = EglError("eglBindAPI(OpenGL ES)");
        return nullptr;
    }
    // The colour sizes are minimums. Depth and stencil are not asked for, because frames are drawn
    // into the renderer's own framebuffer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The call can succeed with no match, so the count is checked as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        error = EglError("eglChooseConfig for OpenGL ES 3");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = EglError("eglCreateContext for OpenGL ES 3.0");
        return nullptr;
    }
    result->_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = EglError("eglMakeCurrent without a surface");
        return nullptr;
    }
    if (!GlRender::Load(EglLoader, error)) return nullptr;
    auto text = [](GLenum name) {
        const GLubyte* s = GlRender::gl.GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    result->_description = text(GL_VERSION) + " (" + text(GL_RENDERER) + ")";
    return result;
}

// The context is released from the thread first, as EGL puts off destroying one that is still
// current. The display goes last because the other calls need it.
OffscreenContext::~OffscreenContext() {
    if (!_display) return;
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context) eglDestroyContext(_display, _context);
    eglTerminate(_display);
}

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    // A 2x3 picture must hold 2 * 3 * 4 = 24 bytes. Checking the sign first keeps the casts to
    // size_t from turning a negative size into a huge one.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no frame to write to \"" + path + "\"";
        return false;
    }
    std::vector<std::uint8_t> png;
    // The encoder may hand over the file in several pieces, so each is added at the end.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        error = "cannot encode the frame for \"" + path + "\"";
        return false;
    }
    // Through a temporary file and a rename, so a failed write never leaves
    // half a picture under the name asked for.
    std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    int writeErrno = errno;
    // fclose stands first so that the file is closed even after a short write. It also flushes the
    // last buffered bytes, so its failure counts as a failed write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write \"" + path + "\": " + std::strerror(ok ? errno : writeErrno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace GlBackend
