#include "backends/web/web_gl.h"

// The prototypes first: gl_functions.h asks for none, and its second include
// of the header is a no-op.
#include <GLES3/gl3.h>
#undef GL_GLES_PROTOTYPES

#include <cstring>

#include "backends/render/gl_functions.h"

namespace WebBackend {

void* GlFunction(const char* name) {
#define TP_GL_DIRECT(type, fn) \
    if (std::strcmp(name, "gl" #fn) == 0) return reinterpret_cast<void*>(&::gl##fn);
    TP_GL_FUNCTIONS(TP_GL_DIRECT)
#undef TP_GL_DIRECT
    return nullptr;
}

}  // namespace WebBackend
