// The renderer's shader sources and the building of a program from them.
#include "backends/render/shaders.h"

namespace GlRender {

// Shader bodies in GLSL ES 3.00; a desktop GL 3.3 context takes them with
// only the version line swapped. The version line and the BEND switch are
// put in front when the programs are built.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
// Per instance: where it is, how its normals turn, its colour.
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMatrix;
layout(location = 11) in vec4 aTint;
uniform mat4 uViewProj;
#if BEND
// The material's properties.
uniform vec4 _Center;
uniform vec4 _Direction;
uniform float _Power;
uniform float _Offset;
#endif
uniform vec3 uLight;
uniform vec3 uEye;
uniform vec4 uFog;
uniform vec2 uFogRange;
uniform int uUnlit;
// Lit at the vertices (each pixel only blends them and the fog): a
// software rasteriser spends its time per pixel.
out vec4 vLit;
out float vFog;
void main() {
    vec4 base = aColor * aTint;
    vec4 world = aModel * vec4(aPos, 1.0);
    vec3 n = aNormalMatrix * aNormal;
#if BEND
    // Moved along u by power * e^2, e the distance from the centre across u
    // beyond the offset. The normal follows the bent surface: n - grad(f) (u.n).
    vec3 u = dot(_Direction.xyz, _Direction.xyz) > 1e-12 ? normalize(_Direction.xyz) : vec3(0.0, -1.0, 0.0);
    vec3 d = world.xyz - _Center.xyz;
    vec3 q = d - dot(d, u) * u;
    float r = length(q);
    float e = max(r - _Offset, 0.0);
    world.xyz += u * (_Power * e * e);
    if (r > 1e-6) n -= (2.0 * _Power * e / r) * q * dot(n, u);
#endif
    vec3 c = base.rgb;
    if (uUnlit == 0) {
        n = normalize(n);
        float diffuse = max(dot(n, uLight), 0.0);
        vec3 toEye = normalize(uEye - world.xyz);
        float spec = pow(max(dot(n, normalize(uLight + toEye)), 0.0), 40.0) * 0.18;
        float sky = 0.5 + 0.5 * n.y;
        c = c * (0.38 + 0.14 * sky + 0.55 * diffuse) + vec3(spec);
    }
    vLit = vec4(c, base.a);
    vFog = clamp((distance(uEye, world.xyz) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0) * uFog.a;
    gl_Position = uViewProj * world;
}
)";

const char* const kLitFragment = R"(
precision highp float;
in vec4 vLit;
in float vFog;
uniform vec4 uFog;
out vec4 fragColor;
void main() {
    fragColor = vec4(mix(vLit.rgb, uFog.rgb, vFog), vLit.a);
}
)";

// Flat quads: images, glyphs and particles. aShape: kind, rectangle size in
// pixels (a sprite: its left and right edges in the atlas), fill amount. The
// kinds are the engine's shapes, given to the shader as constants kRect,
// kGlyph, ... built from its table, and SHAPE the one a program draws.
const char* const kFlatVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = uProj * vec4(aPos, 1.0);
}
)";

const char* const kFlatFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
uniform sampler2D uAtlas;
uniform sampler2D uSprites;
out vec4 fragColor;

float box(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    // One program a shape, the shape a constant: a software rasteriser runs
    // every side of a branch that is not known when compiling, so a program
    // of all the shapes would fetch both textures and work out every field at
    // each pixel of a plain rectangle.
    const int kind = SHAPE;
    vec2 size = vShape.yz;
    vec2 p = (vUv - 0.5) * size;
    float radius = 0.5 * min(size.x, size.y);
    float alpha = 1.0;
    vec3 shade = vec3(1.0);
    if (kind == kGlyph) {
        // A pixel-wide edge at any size: the field's change across one
        // pixel, whatever the bake size and its levels a texel. The gradient's
        // length, not fwidth's sum of its parts, so that slanted and round
        // edges are as crisp as upright ones.
        float d = texture(uAtlas, vUv).r;
        float pixel = length(vec2(dFdx(d), dFdy(d)));
        alpha = clamp((d - 0.5) / max(pixel, 1e-4) + 0.5, 0.0, 1.0);
    } else if (kind == kRound) {
        alpha = clamp(0.5 - box(p, 0.5 * size, min(0.3 * min(size.x, size.y), 40.0)), 0.0, 1.0);
    } else if (kind == kCircle) {
        alpha = clamp(0.5 - (length(p) - radius), 0.0, 1.0);
    } else if (kind == kSprite) {
        // Two distance fields, edges a pixel wide as the glyphs': red the
        // outline, green an inner line drawn darker and warmer.
        vec2 d = texture(uSprites, vUv).rg;
        vec2 pixel = vec2(length(vec2(dFdx(d.r), dFdy(d.r))), length(vec2(dFdx(d.g), dFdy(d.g))));
        vec2 inside = clamp((d - 0.5) / max(pixel, vec2(1e-4)) + 0.5, 0.0, 1.0);
        alpha = inside.x;
        shade = mix(vec3(1.0), vec3(0.78, 0.6, 0.2), inside.y);
    } else if (kind == kSoftDisc) {
        alpha = 1.0 - smoothstep(0.55, 1.0, length(vUv - 0.5) * 2.0);
    }
    // Filled from the left: a sprite's left and right edges in the atlas are
    // in the place of its size.
    float across = kind == kSprite ? (vUv.x - vShape.y) / max(vShape.z - vShape.y, 1e-6) : vUv.x;
    if (kind != kGlyph && kind != kSoftDisc && across > vShape.w) discard;
    float a = vColor.a * alpha;
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb * shade, a);
}
)";

namespace {

// The version line and the defines, then the body. Its status is not asked
// for here: each question waits for the driver (in a browser, a round trip to
// its GPU process), and the link's status tells whether both shaders compiled.
GLuint Compile(GLenum type, const std::string& prefix, const char* body) {
    GLuint shader = gl.CreateShader(type);
    const char* parts[] = {"#version 300 es\n", prefix.c_str(), body};
    gl.ShaderSource(shader, 3, parts, nullptr);
    gl.CompileShader(shader);
    return shader;
}

// Why a program did not link: a shader that did not compile, or the link.
std::string LinkError(GLuint program, const GLuint (&shaders)[2]) {
    char log[2048] = {};
    for (GLuint shader : shaders) {
        GLint compiled = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            return std::string("shader does not compile: ") + log;
        }
    }
    gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
    return std::string("shader program does not link: ") + log;
}

}  // namespace

PendingProgram StartLink(const std::string& prefix, const char* vertex, const char* fragment) {
    PendingProgram p;
    p.shaders[0] = Compile(GL_VERTEX_SHADER, prefix, vertex);
    p.shaders[1] = Compile(GL_FRAGMENT_SHADER, prefix, fragment);
    p.program = gl.CreateProgram();
    for (GLuint shader : p.shaders) gl.AttachShader(p.program, shader);
    gl.LinkProgram(p.program);
    return p;
}

GLuint FinishLink(PendingProgram& pending, std::string& error) {
    if (!pending.program) return 0;
    GLint ok = 0;
    gl.GetProgramiv(pending.program, GL_LINK_STATUS, &ok);
    if (!ok) error = LinkError(pending.program, pending.shaders);
    for (GLuint& shader : pending.shaders) {
        gl.DeleteShader(shader);
        shader = 0;
    }
    GLuint program = pending.program;
    pending.program = 0;
    if (!ok) {
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace GlRender
