/*
 * Looks up the GL entry points by name through the caller's loader and publishes them in one
 * shared table.
 */
#include "backends/render/gl_functions.h"

namespace GlRender {

Functions gl;

bool Load(ProcLoader loader, std::string& error) {
    // Filled aside first, so a failed load leaves gl untouched.
    Functions table;
#define TP_GL_LOAD(type, name)                                    \
    table.name = reinterpret_cast<type>(loader("gl" #name));      \
    if (!table.name) {                                            \
        error = "the OpenGL ES context has no function gl" #name; \
        return false;                                             \
    }
    TP_GL_FUNCTIONS(TP_GL_LOAD)
#undef TP_GL_LOAD
    gl = table;
    return true;
}

}  // namespace GlRender
