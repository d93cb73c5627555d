#pragma once
// The renderer's shaders in GLSL ES 3.00 (a desktop GL 3.3 context takes them
// with only the version line swapped):
//   kLitVertex/kLitFragment  meshes, lit by one directional light, fogged;
//                            with BEND 1, bent by the material's "_Center",
//                            "_Direction", "_Power" and "_Offset"
//                            (renderer.h says how);
//   kFlatVertex/kFlatFragment  flat quads of the interface and particles, in
//                            the engine's shapes (constants kRect, kGlyph,
//                            ... given in the prefix), one program a shape
//                            (SHAPE, defined in the prefix too).
#include <string>

#include "backends/render/gl_functions.h"

namespace GlRender {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;

// A program being compiled and linked: started for every program first and
// finished after, so that a driver that works in the background (a
// browser's GPU process) compiles them all together, and nothing waits for
// it until the first result is needed.
struct PendingProgram {
    GLuint program = 0;
    GLuint shaders[2] = {0, 0};
};
// Starts the program from the two bodies, each preceded by the version line
// and prefix (defines, constants).
PendingProgram StartLink(const std::string& prefix, const char* vertex, const char* fragment);
// The program, or 0 with a message naming the failing stage; the shaders
// are released either way.
GLuint FinishLink(PendingProgram& pending, std::string& error);

}  // namespace GlRender
