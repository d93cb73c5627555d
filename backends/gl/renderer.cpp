/*
 * Draws one frame of a game world with OpenGL: a depth-tested 3D pass for meshes and particles,
 * then a flat pass for images and text. Init must succeed before Render does anything. Each Render
 * walks the object tree into per-frame lists, draws them into a multisampled target and resolves
 * that into a single-sample frame. Present and ReadPixels take their pixels from that resolved
 * frame, so they show the last Render. Particles, images and glyphs all append to one shared
 * vertex list, which Flush draws with one projection and empties, so each change of projection
 * needs its own Flush.
 */
#include "backends/gl/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/gui.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/mesh_deformation.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace GlRender {
namespace {

// Shader bodies in GLSL ES 3.00; a desktop GL 3.3 context takes them with
// only the version line swapped.
const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormal * aNormal;
    gl_Position = uViewProj * world;
}
)";

// Lighting adds a base of 0.38, a sky part from the normal's height and a diffuse part, then a
// white highlight from the half vector. A normal straight up gets 0.38 + 0.14 = 0.52 before
// diffuse light, one straight down 0.38. Unlit meshes skip all this but still take fog, whose
// strength is the distance fraction times uFog.a.
const char* kLitFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uEye;
uniform vec4 uFog;
uniform vec2 uFogRange;
uniform int uUnlit;
out vec4 fragColor;
void main() {
    vec3 c = uColor.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, uLight), 0.0);
        vec3 toEye = normalize(uEye - vWorld);
        float spec = pow(max(dot(n, normalize(uLight + toEye)), 0.0), 40.0) * 0.18;
        float sky = 0.5 + 0.5 * n.y;
        c = c * (0.38 + 0.14 * sky + 0.55 * diffuse) + vec3(spec);
    }
    float f = clamp((distance(uEye, vWorld) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    c = mix(c, uFog.rgb, f * uFog.a);
    fragColor = vec4(c, uColor.a);
}
)";

// Flat quads: images, glyphs and particles. aShape: kind, rectangle size in
// pixels, fill amount. Kinds: 0 rectangle, 1 glyph (distance field), 2 rounded
// rectangle, 3 circle, 4 coin, 5 tooth, 6 hand, 7 particle, 8 gear.
const char* kFlatVertex = R"(#version 300 es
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

const char* kFlatFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 fragColor;

float box(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float tooth(vec2 q) {
    float d = box(q - vec2(0.0, 0.3), vec2(0.86, 0.56), 0.42);
    d = min(d, box(vec2(abs(q.x), q.y) - vec2(0.46, -0.42), vec2(0.3, 0.5), 0.28));
    return max(d, -(length(q - vec2(0.0, 0.98)) - 0.2));
}
float gear(vec2 q) {
    float r = length(q);
    float teeth = clamp(cos(8.0 * atan(q.y, q.x)) * 2.5, -1.0, 1.0);
    float d = (r - (0.7 + 0.14 * teeth)) * 0.8;
    return max(d, -(r - 0.3));
}
float hand(vec2 q) {
    float d = box(q - vec2(0.08, -0.38), vec2(0.5, 0.48), 0.26);
    d = min(d, box(q - vec2(-0.2, 0.32), vec2(0.15, 0.6), 0.15));
    return min(d, box(q - vec2(-0.48, -0.3), vec2(0.13, 0.3), 0.13));
}

void main() {
    int kind = int(vShape.x + 0.5);
    vec2 size = vShape.yz;
    vec2 p = (vUv - 0.5) * size;
    float radius = 0.5 * min(size.x, size.y);
    float alpha = 1.0;
    vec3 shade = vec3(1.0);
    if (kind == 1) {
        float d = texture(uAtlas, vUv).r;
        alpha = clamp((d - 0.5) / max(fwidth(d), 1e-4) + 0.5, 0.0, 1.0);
    } else if (kind == 2) {
        alpha = clamp(0.5 - box(p, 0.5 * size, min(0.3 * min(size.x, size.y), 40.0)), 0.0, 1.0);
    } else if (kind == 3) {
        alpha = clamp(0.5 - (length(p) - radius), 0.0, 1.0);
    } else if (kind == 4) {
        alpha = clamp(0.5 - (length(p) - radius), 0.0, 1.0);
        float ring = abs(length(p) - 0.72 * radius) - 0.07 * radius;
        shade = mix(vec3(0.78, 0.6, 0.2), vec3(1.0), clamp(ring + 0.5, 0.0, 1.0));
    } else if (kind == 5) {
        alpha = clamp(0.5 - tooth(p / radius) * radius, 0.0, 1.0);
    } else if (kind == 6) {
        alpha = clamp(0.5 - hand(p / radius) * radius, 0.0, 1.0);
    } else if (kind == 7) {
        alpha = 1.0 - smoothstep(0.55, 1.0, length(vUv - 0.5) * 2.0);
    } else if (kind == 8) {
        alpha = clamp(0.5 - gear(p / radius) * radius, 0.0, 1.0);
    }
    if (kind != 1 && kind != 7 && vUv.x > vShape.w) discard;
    float a = vColor.a * alpha;
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb * shade, a);
}
)";

// Returns 0 and fills error on failure, having deleted the shader, so the caller has nothing to
// free. The log is cut to what fits the buffer with its closing zero.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Whichever step fails, the shaders and program made so far are deleted and 0 comes back with
// error filled.
GLuint Link(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        gl.DeleteShader(vs);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Deleting an attached shader only marks it; GL keeps it until the program goes. This way
    // neither the success nor the failure path below has shaders left to free.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

// A small, well-mixed hash for the particles' per-particle randomness.
std::uint32_t Hash(std::uint32_t x) {
    // Each step can be undone (a shifted xor, or a multiplication by an odd number), so different
    // inputs never share a result. Zero maps to zero.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// The same for an object of the same place in the same scene, run after
// run: its name and its index among its siblings, up to the root.
std::uint32_t PlaceHash(const Platform::GameObject& object) {
    // Xor then multiply per character makes the order of letters count. The cast to unsigned char
    // gives the same hash whether or not plain char is signed on the platform. A root has no
    // parent and mixes in index 0.
    std::uint32_t h = 0x811C9DC5U;
    for (const Platform::GameObject* o = &object; o; o = o->Parent()) {
        for (char ch : o->Name()) h = (h ^ static_cast<unsigned char>(ch)) * 0x01000193U;
        std::uint32_t index = 0;
        if (const Platform::GameObject* parent = o->Parent())
            while (index < parent->ChildCount() && parent->Child(index) != o) ++index;
        h = Hash(h ^ index);
    }
    return h;
}
// Uses the low 24 bits, which a float holds exactly, so the result lies in [0, 1) and never rounds
// up to 1: the largest is 0xFFFFFF / 0x1000000, about 0.99999994.
float Unit(std::uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000); }

// Light from above, behind the camera's usual place and a little to the left.
const glm::vec3 kLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.55f));
// Clear colour when Gather finds no enabled camera; the user interface is still drawn over it.
const Platform::Color kNoCamera{0.08f, 0.08f, 0.1f, 1};
// 16384 quads of 4 vertices are 65536 vertices, numbered 0 to 65535, exactly what a 16-bit index
// reaches. A larger batch would wrap round to the first vertices.
constexpr std::size_t kQuadsPerBatch = 16384;  // 16-bit indices
// Bounds the work per emitter and frame, whatever its rate and lifetime.
constexpr int kMostParticlesPerSystem = 64;

}  // namespace

// Frees no GL objects. Release does that and has to be called while the context is still current.
Renderer::~Renderer() = default;

// Needs a current context with the gl functions loaded. A false return leaves _ready unset, so
// Render stays idle, and whatever was already created remains for Release to delete. A missing
// font is not a failure.
bool Renderer::Init(const std::string& fontPath, std::string& error) {
    _litProgram = Link(kLitVertex, kLitFragment, error);
    if (!_litProgram) return false;
    _flatProgram = Link(kFlatVertex, kFlatFragment, error);
    if (!_flatProgram) return false;
    // Locations are fixed once a program is linked, so they are looked up here once rather than
    // per frame.
    _lit.model = gl.GetUniformLocation(_litProgram, "uModel");
    _lit.viewProj = gl.GetUniformLocation(_litProgram, "uViewProj");
    _lit.normal = gl.GetUniformLocation(_litProgram, "uNormal");
    _lit.color = gl.GetUniformLocation(_litProgram, "uColor");
    _lit.light = gl.GetUniformLocation(_litProgram, "uLight");
    _lit.eye = gl.GetUniformLocation(_litProgram, "uEye");
    _lit.fog = gl.GetUniformLocation(_litProgram, "uFog");
    _lit.fogRange = gl.GetUniformLocation(_litProgram, "uFogRange");
    _lit.unlit = gl.GetUniformLocation(_litProgram, "uUnlit");
    _flat.proj = gl.GetUniformLocation(_flatProgram, "uProj");
    _flat.atlas = gl.GetUniformLocation(_flatProgram, "uAtlas");

    for (std::size_t i = 0; i < _meshes.size(); ++i) {
        MeshData data = BuildMesh(static_cast<BuiltinMesh>(i));
        MeshGpu& m = _meshes[i];
        // The vertex array records the attribute pointers and the index buffer binding, so it has
        // to be bound before them. DrawMeshes then needs to bind only the vertex array.
        gl.GenVertexArrays(1, &m.vao);
        gl.BindVertexArray(m.vao);
        gl.GenBuffers(1, &m.vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                      data.vertices.data(), GL_STATIC_DRAW);
        gl.GenBuffers(1, &m.ibo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                      data.indices.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        // Six floats per vertex, position then normal: a stride of 24 bytes, with the normal
        // starting at byte 12. The locations 0 and 1 match the layout in kLitVertex.
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                               reinterpret_cast<const void*>(3 * sizeof(float)));
        m.count = static_cast<GLsizei>(data.indices.size());
        // The bounding sphere about the mesh's origin, for culling.
        for (std::size_t v = 0; v < data.VertexCount(); ++v)
            m.radius = std::max(m.radius, glm::length(glm::vec3(data.vertices[v * 6], data.vertices[v * 6 + 1],
                                                                data.vertices[v * 6 + 2])));
    }

    // One index buffer for every batch of quads: 0 1 2, 0 2 3 per quad.
    std::vector<std::uint16_t> quadIndices;
    quadIndices.reserve(kQuadsPerBatch * 6);
    for (std::size_t q = 0; q < kQuadsPerBatch; ++q) {
        // The last quad starts at 16383 * 4 = 65532, and its largest index, 65535, still fits 16
        // bits.
        auto b = static_cast<std::uint16_t>(q * 4);
        for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) quadIndices.push_back(static_cast<std::uint16_t>(b + k));
    }
    gl.GenVertexArrays(1, &_quadVao);
    gl.BindVertexArray(_quadVao);
    gl.GenBuffers(1, &_quadIbo);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIbo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(std::uint16_t)),
                  quadIndices.data(), GL_STATIC_DRAW);
    gl.GenBuffers(1, &_quadVbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    // Counted in vertices, not quads: 4096 vertices hold 1024 quads. Flush enlarges the buffer
    // when a frame needs more.
    _quadCapacity = 4096;
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadCapacity * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    // Offsets are in floats: position at 0, texture coordinates at 3, colour at 5, shape at 9, 13
    // floats in all. They must agree with the order in which Quad and AddParticles fill a Vertex,
    // and with the same table in Flush.
    auto attribute = [](GLuint index, GLint count, std::size_t offset) {
        gl.EnableVertexAttribArray(index);
        gl.VertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                               reinterpret_cast<const void*>(offset * sizeof(float)));
    };
    attribute(0, 3, 0);
    attribute(1, 2, 3);
    attribute(2, 4, 5);
    attribute(3, 4, 9);
    gl.BindVertexArray(0);

    std::string fontError;
    // Without a font the renderer still starts; AddText returns early while the font is not
    // loaded, so nothing samples the absent atlas for glyphs.
    if (!_font.Load(fontPath, fontError)) {
        Platform::Log::Warning(fontError + "; text is not drawn");
    } else {
        gl.GenTextures(1, &_atlasTexture);
        gl.BindTexture(GL_TEXTURE_2D, _atlasTexture);
        // The atlas has one byte per pixel and tightly packed rows. GL's default alignment of 4
        // would expect padding for widths not divisible by 4.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                      _font.Atlas().data());
        // No mipmaps are uploaded, and GL's default minifying filter needs them; without this line
        // the texture would count as incomplete. Linear filtering also smooths the distance field
        // between texels.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    _vertices.reserve(_quadCapacity);
    // GL keeps errors until they are asked for, so this one check covers all the setup calls
    // above.
    GLenum glError = gl.GetError();
    if (glError != GL_NO_ERROR) {
        error = "OpenGL ES error " + std::to_string(glError) + " while setting up the renderer";
        return false;
    }
    _ready = true;
    return true;
}

// A null function pointer means GL was never loaded, so there is nothing to delete. Otherwise this
// also works after a half-finished Init, since GL ignores the name 0, and a second call finds only
// zeros.
void Renderer::Release() {
    if (!gl.DeleteProgram) return;
    FreeTargets();
    for (MeshGpu& m : _meshes) {
        gl.DeleteBuffers(1, &m.vbo);
        gl.DeleteBuffers(1, &m.ibo);
        gl.DeleteVertexArrays(1, &m.vao);
        // Also resets the radius, which Init only ever raises with max, so an old value would
        // survive into a new Init.
        m = {};
    }
    gl.DeleteBuffers(1, &_quadVbo);
    gl.DeleteBuffers(1, &_quadIbo);
    gl.DeleteVertexArrays(1, &_quadVao);
    gl.DeleteTextures(1, &_atlasTexture);
    gl.DeleteProgram(_litProgram);
    gl.DeleteProgram(_flatProgram);
    _quadVbo = _quadIbo = _quadVao = _atlasTexture = _litProgram = _flatProgram = 0;
    _ready = false;
}

void Renderer::FreeTargets() {
    gl.DeleteFramebuffers(1, &_drawFbo);
    gl.DeleteFramebuffers(1, &_frameFbo);
    gl.DeleteRenderbuffers(1, &_drawColor);
    gl.DeleteRenderbuffers(1, &_drawDepth);
    gl.DeleteRenderbuffers(1, &_frameColor);
    // Zeroing the names and the size makes the next EnsureTargets build everything again, and
    // makes Present and ReadPixels stop at their _frameFbo test.
    _drawFbo = _frameFbo = _drawColor = _drawDepth = _frameColor = 0;
    _width = _height = 0;
}

// Keeps two targets of the same size: a multisampled one with depth to draw into, and a
// single-sample colour one that receives the resolved picture. They are rebuilt only when the size
// changes, so calling this each frame costs little.
void Renderer::EnsureTargets(int width, int height) {
    if (width == _width && height == _height && _frameFbo) return;
    FreeTargets();
    GLint most = 0;
    gl.GetIntegerv(GL_MAX_SAMPLES, &most);
    // Colour and depth share this count because a framebuffer whose attachments differ in samples
    // is incomplete. A context that reports 0 gets plain storage instead.
    _samples = std::min(4, static_cast<int>(most));
    auto storage = [&](GLuint rb, GLenum format) {
        gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
        if (_samples > 0)
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, format, width, height);
        else
            gl.RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    gl.GenRenderbuffers(1, &_drawColor);
    gl.GenRenderbuffers(1, &_drawDepth);
    storage(_drawColor, GL_RGBA8);
    storage(_drawDepth, GL_DEPTH_COMPONENT24);
    gl.GenFramebuffers(1, &_drawFbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _drawColor);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _drawDepth);

    // Same RGBA8 format as the draw target, which a multisample resolve requires. It has no depth
    // buffer because only colour is copied here.
    gl.GenRenderbuffers(1, &_frameColor);
    gl.BindRenderbuffer(GL_RENDERBUFFER, _frameColor);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.GenFramebuffers(1, &_frameFbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, _frameFbo);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _frameColor);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Platform::Log::Error("the frame buffer of " + std::to_string(width) + "x" + std::to_string(height) +
                             " is not complete");
    _width = width;
    _height = height;
}

// ---------------------------------------------------------------- gathering

void Renderer::Gather(const Engine::World& world) {
    // The lists hold plain pointers into the world, so they are rebuilt for each frame and must
    // not be used once the world has changed. Clearing keeps the vectors' memory for reuse.
    _camera = nullptr;
    _opaque.clear();
    _transparent.clear();
    _systems.clear();
    _ui.clear();
    struct Walker {
        Renderer& r;
        int order = 0;
        void Walk(const Platform::GameObject& object, const Platform::Canvas* canvas) {
            // An inactive object ends the walk here, and its children are skipped with it.
            if (!object.ActiveInHierarchy()) return;
            // Graphics belong to the nearest canvas at or above them. A disabled canvas still
            // takes over from an outer one, so the graphics under it are left out rather than
            // handed to the outer canvas.
            if (auto* c = object.GetComponent<Platform::Canvas>()) canvas = c;
            for (const auto& component : object.Components()) {
                const Platform::Component* c = component.get();
                if (!c->Enabled()) continue;
                if (auto* mesh = dynamic_cast<const Platform::MeshRenderer*>(c)) {
                    AddMesh(object, *mesh);
                } else if (auto* graphic = dynamic_cast<const Platform::Graphic*>(c)) {
                    if (canvas && canvas->IsActiveAndEnabled())
                        r._ui.push_back({graphic, canvas, canvas->sortingOrder, order++});
                } else if (auto* system = dynamic_cast<const Platform::ParticleSystem*>(c)) {
                    if (system->IsPlaying()) r._systems.push_back(system);
                } else if (auto* camera = dynamic_cast<const Platform::Camera*>(c)) {
                    // The first enabled camera in tree order wins; later ones are ignored.
                    if (!r._camera) r._camera = camera;
                }
            }
            for (const Platform::GameObject* child : object.Children()) Walk(*child, canvas);
        }
        void AddMesh(const Platform::GameObject& object, const Platform::MeshRenderer& renderer) {
            MeshItem item;
            item.model = object.GetTransform().LocalToWorld();
            // The squeezed tube: the deeper the (negative) bulge amount, the
            // flatter and a little wider the body, easing off so that even a
            // nearly empty tube keeps two thirds of its height.
            if (auto* bulge = object.GetComponent<Platform::BulgeModifier>(); bulge && bulge->Enabled()) {
                // A positive amount clamps to 0 and leaves the shape alone. An amount of -120
                // gives t = 120 / 240 = 0.5: 1.075 times as wide and 0.75 times as high. An amount
                // of -240 gives t = 2/3 and two thirds of the height. The scale is multiplied on
                // the right, so it acts along the object's own axes.
                float squeeze = std::max(0.0f, -bulge->amount.z);
                float t = squeeze / (squeeze + 120.0f);
                item.model = glm::scale(item.model, glm::vec3(1.0f + 0.15f * t, 1.0f - 0.5f * t, 1.0f));
            }
            const Platform::Material* material = renderer.SharedMaterial();
            // A mesh without a material shows in opaque magenta, which is easy to spot.
            item.color = material ? material->GetColor() : Platform::Color{1, 0, 1, 1};
            item.unlit = material && material->shader == "unlit";
            item.mesh = MeshFromName(renderer.mesh);
            (item.color.a < 1.0f ? r._transparent : r._opaque).push_back(item);
        }
    } walker{*this};
    for (const Platform::GameObject* root : world.Roots()) walker.Walk(*root, nullptr);
    // The order number is unique per graphic, so no two items compare equal and std::sort, which
    // is not stable, still gives the same result each time. Within one sorting order, parents come
    // before their children and are painted beneath them.
    std::sort(_ui.begin(), _ui.end(), [](const UiItem& a, const UiItem& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.order < b.order;
    });
}

// ---------------------------------------------------------------- drawing

void Renderer::Render(const Engine::World& world, int width, int height) {
    if (!_ready) return;
    // A window of size 0 becomes 1 by 1, which keeps the storage valid and the aspect ratio below
    // free of a division by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    EnsureTargets(width, height);
    _stats = {};
    // Has to come before the clear, because the background colour is the camera's.
    Gather(world);

    gl.BindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    gl.Viewport(0, 0, width, height);
    Platform::Color background = _camera ? _camera->backgroundColor : kNoCamera;
    gl.ClearColor(background.r, background.g, background.b, 1.0f);
    // Clearing obeys the depth mask: with writes off, the old depth values would stay.
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Blending keeps the frame opaque: alpha only ever grows towards 1.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (_camera) {
        _stats.camera = true;
        const Platform::Transform& t = _camera->GetTransform();
        glm::vec3 eye = t.Position();
        // The view matrix undoes the camera's movement, then its rotation (for a unit quaternion
        // the conjugate is the inverse), then mirrors z. With the camera unrotated at the origin,
        // a point at (0, 0, 5) ends up at (0, 0, -5), in front of GL's viewer.
        glm::quat rotation = t.Rotation();
        // The scene is left-handed (+z forward); GL looks down -z.
        glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::mat4_cast(glm::conjugate(rotation)) *
                         glm::translate(glm::mat4(1), -eye);
        // The projection divides by the clip distances and their difference, so a near plane of 0
        // or less becomes 0.01 and a far plane not beyond the near one is moved 1000 units past
        // it. The angle is vertical and stays below 180 degrees, where the tangent of its half has
        // no bound.
        float nearClip = _camera->nearClip > 0 ? _camera->nearClip : 0.01f;
        float farClip = _camera->farClip > nearClip ? _camera->farClip : nearClip + 1000.0f;
        float fov = std::clamp(_camera->fieldOfView, 1.0f, 179.0f);
        glm::mat4 proj = glm::perspective(glm::radians(fov), static_cast<float>(width) / static_cast<float>(height),
                                          nearClip, farClip);
        glm::mat4 viewProj = proj * view;

        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        // Opaque meshes go first, without blending, and fill the depth buffer. Transparent ones
        // are then tested against it but do not write to it, so they are hidden by solid things
        // without hiding each other or the particles that follow.
        gl.Disable(GL_BLEND);
        DrawMeshes(viewProj, eye, background, false);
        gl.Enable(GL_BLEND);
        gl.DepthMask(GL_FALSE);
        DrawMeshes(viewProj, eye, background, true);

        double time = world.ScaledTime();
        // The camera's own right and up axes in world space; quads spanned by them always face the
        // view.
        glm::vec3 right = rotation * glm::vec3(1, 0, 0);
        glm::vec3 up = rotation * glm::vec3(0, 1, 0);
        for (const Platform::ParticleSystem* system : _systems) AddParticles(*system, time, right, up);
        // The particles must be drawn before any interface quad is added, as both share _vertices
        // but use different projections.
        Flush(viewProj);
        gl.DepthMask(GL_TRUE);
        // Interface quads all have their own painting order, so depth must not reject any of them.
        gl.Disable(GL_DEPTH_TEST);
    }

    // Needed here as well because the camera block, which also turns blending on, may have been
    // skipped.
    gl.Enable(GL_BLEND);
    for (const UiItem& item : _ui) AddUi(item);
    // Added after the canvas graphics, so labels are painted on top of them.
    AddLabels();
    // The user interface is laid out in the game's screen pixels (the
    // reference screen of engine/host.h), which span the whole framebuffer.
    float screenWidth = world.ScreenWidth() > 0 ? static_cast<float>(world.ScreenWidth()) : static_cast<float>(width);
    float screenHeight = world.ScreenHeight() > 0 ? static_cast<float>(world.ScreenHeight()) : static_cast<float>(height);
    // The origin is the bottom left corner with y upwards, the layout that AddUi and AddText
    // assume.
    glm::mat4 screen = glm::ortho(0.0f, screenWidth, 0.0f, screenHeight, -1.0f, 1.0f);
    Flush(screen);
    gl.Disable(GL_BLEND);

    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _drawFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, _frameFbo);
    // Copying from the multisampled target to the single-sample one averages the samples. GL ES
    // demands equal rectangles for that, so any scaling waits until Present.
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::DrawMeshes(const glm::mat4& viewProj, const glm::vec3& eye, const Platform::Color& fog, bool transparent) {
    // Both lists are drawn in tree order, not sorted by distance.
    const std::vector<MeshItem>& items = transparent ? _transparent : _opaque;
    if (items.empty()) return;
    gl.UseProgram(_litProgram);
    gl.UniformMatrix4fv(_lit.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl.Uniform3fv(_lit.light, 1, glm::value_ptr(kLight));
    gl.Uniform3fv(_lit.eye, 1, glm::value_ptr(eye));
    // The fourth value caps the fog at 55 percent. With the range below, a point 92.5 units away
    // is halfway, so it takes 0.5 * 0.55 = 27.5 percent of the background colour.
    float fogColor[4] = {fog.r, fog.g, fog.b, 0.55f};
    gl.Uniform4fv(_lit.fog, 1, fogColor);
    // Far teeth fade into the background a little, which reads as depth.
    const float fogRange[2] = {45.0f, 140.0f};
    gl.Uniform2fv(_lit.fogRange, 1, fogRange);
    // The six planes of the view volume (x, y, z of the clip space each
    // against w), normalised, to skip meshes wholly outside it: most of the
    // jaw lies behind the camera or beyond its sides.
    glm::mat4 t = glm::transpose(viewProj);
    // glm stores columns, so the transposed matrix gives the rows needed here. Dividing by the
    // length of the normal turns dot(plane, point) + w into a true distance, positive on the inner
    // side, that can be compared with a radius.
    glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& plane : planes) plane /= glm::length(glm::vec3(plane));
    for (const MeshItem& item : items) {
        const MeshGpu& mesh = _meshes[static_cast<std::size_t>(item.mesh)];
        glm::vec3 centre(item.model[3]);
        // The radius grows with the largest axis scale: scales of 1, 2 and 3 turn a radius of 1
        // into 3.
        float scale = std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                glm::length(glm::vec3(item.model[2]))});
        float radius = mesh.radius * scale;
        bool outside = false;
        // A mesh is skipped once its sphere lies wholly behind one plane. With a radius of 2, a
        // centre 1.5 units outside is still drawn and one 2.5 units outside is not. A sphere near
        // a corner of the volume may pass unseen, which costs a draw call but loses nothing.
        for (const glm::vec4& plane : planes) outside = outside || glm::dot(glm::vec3(plane), centre) + plane.w < -radius;
        if (outside) {
            ++_stats.culled;
            continue;
        }
        // Under uneven scaling, such as the squeezed tube's, the model matrix would tilt normals
        // off the surface. The inverse transpose keeps them perpendicular, and the fragment shader
        // restores their length.
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
        gl.UniformMatrix4fv(_lit.model, 1, GL_FALSE, glm::value_ptr(item.model));
        gl.UniformMatrix3fv(_lit.normal, 1, GL_FALSE, glm::value_ptr(normal));
        float color[4] = {item.color.r, item.color.g, item.color.b, item.color.a};
        gl.Uniform4fv(_lit.color, 1, color);
        gl.Uniform1i(_lit.unlit, item.unlit ? 1 : 0);
        gl.BindVertexArray(mesh.vao);
        gl.DrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr);
        ++_stats.meshes;
    }
    gl.BindVertexArray(0);
}

void Renderer::AddParticles(const Platform::ParticleSystem& system, double time, glm::vec3 right, glm::vec3 up) {
    float rate = system.emissionRate, life = system.startLifetime;
    // Written as negated comparisons so that NaN is turned away too.
    if (!(rate > 0) || !(life > 0)) return;
    // Each particle is a function of its emission number alone: no state to
    // keep between frames, and a frame drawn twice looks the same.
    int count = std::min(kMostParticlesPerSystem, static_cast<int>(std::ceil(rate * life)));
    const Platform::GameObject& object = system.GetGameObject();
    // The emitter's present position serves for all its particles, so those already in flight move
    // along with it.
    glm::vec3 origin = object.GetTransform().Position();
    // Emitted in a cone about the emitter's forward axis, falling a little.
    glm::vec3 forward = object.GetTransform().Forward();
    // Particle n is born at n / rate. At time 3.05 and rate 10 the newest is number 30, aged 0.05,
    // then 29, aged 0.15. Near time 0 the numbers turn negative, so an emitter looks as if it had
    // been running already.
    auto newest = static_cast<long long>(std::floor(time * rate));
    std::uint32_t seed = PlaceHash(object);
    for (int k = 0; k < count; ++k) {
        long long n = newest - k;
        // Subtracted in double and narrowed afterwards; after a long run a float time would be too
        // coarse for such small ages.
        float age = static_cast<float>(time - static_cast<double>(n) / rate);
        if (age < 0 || age > life) continue;
        // Depends on the emitter's place and the number alone, so a particle keeps its direction
        // and size for its whole life. Further hashing of h yields the other random values.
        std::uint32_t h = Hash(seed ^ static_cast<std::uint32_t>(n));
        float a = Unit(h) * 6.2831853f, spread = 0.35f + 0.65f * Unit(Hash(h));
        // The helper axis must not be parallel to forward, or the cross product would vanish and
        // could not be normalised. So a nearly vertical emitter uses x instead of y.
        glm::vec3 side = glm::normalize(glm::cross(forward, std::abs(forward.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
        glm::vec3 side2 = glm::cross(forward, side);
        // The sideways part is 0.35 to 1 times the forward one, which puts directions roughly 19
        // to 45 degrees off the axis.
        glm::vec3 dir = glm::normalize(forward + (side * std::cos(a) + side2 * std::sin(a)) * spread);
        glm::vec3 centre = origin + dir * (system.startSpeed * age) + glm::vec3(0, -2.5f * age * age, 0);
        float s = system.startSizeMin + (system.startSizeMax - system.startSizeMin) * Unit(Hash(h ^ 0xA5A5A5A5U));
        // Half the edge length, shrinking over the particle's life to 50 percent of its starting
        // value, while the opacity below falls from 0.85 to 0.
        float half = 0.5f * s * (1.0f - 0.5f * age / life);
        Platform::Color c = system.startColor;
        c.a *= 0.85f * (1.0f - age / life);
        glm::vec3 rx = right * half, uy = up * half;
        glm::vec3 p0 = centre - rx - uy, p1 = centre + rx - uy, p2 = centre + rx + uy, p3 = centre - rx + uy;
        auto vertex = [&](glm::vec3 p, float u, float v) {
            _vertices.push_back({p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a, 7, 1, 1, 1});
        };
        // Corners run round the quad from the bottom left, as the shared index pattern 0 1 2, 0 2
        // 3 expects.
        vertex(p0, 0, 0);
        vertex(p1, 1, 0);
        vertex(p2, 1, 1);
        vertex(p3, 0, 1);
        ++_stats.particles;
    }
}

// The edge lengths go with every corner because the shader measures its shapes and soft edges in
// these units. The v0 value belongs to the lower edge y0. Glyphs pass through here too and are
// counted in uiQuads.
void Renderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Platform::Color c,
                    float kind, float fill, float z) {
    float w = x1 - x0, h = y1 - y0;
    _vertices.push_back({x0, y0, z, u0, v0, c.r, c.g, c.b, c.a, kind, w, h, fill});
    _vertices.push_back({x1, y0, z, u1, v0, c.r, c.g, c.b, c.a, kind, w, h, fill});
    _vertices.push_back({x1, y1, z, u1, v1, c.r, c.g, c.b, c.a, kind, w, h, fill});
    _vertices.push_back({x0, y1, z, u0, v1, c.r, c.g, c.b, c.a, kind, w, h, fill});
    ++_stats.uiQuads;
}

void Renderer::AddUi(const UiItem& item) {
    const Platform::GameObject& object = item.graphic->GetGameObject();
    auto* rect = object.GetComponent<Platform::RectTransform>();
    if (!rect) return;
    Platform::ScreenRect r = rect->ScreenRectangle();
    Platform::Color color = item.graphic->color;
    if (color.a <= 0) return;
    if (auto* image = dynamic_cast<const Platform::Image*>(item.graphic)) {
        const std::string& s = image->sprite;
        // Sprites are drawn by the shader, not loaded: the name picks a shape number that must
        // match the kinds in kFlatFragment. Any other name becomes a plain rectangle.
        float kind = s == "round" ? 2 : s == "circle" ? 3 : s == "coin" ? 4 : s == "tooth" ? 5 : s == "hand" ? 6 : s == "gear" ? 8 : 0;
        // Fills from the left: 0.25 shows the left quarter of the shape. At 0 no quad is added.
        float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
        if (fill <= 0) return;
        Quad(r.min.x, r.min.y, r.max.x, r.max.y, 0, 0, 1, 1, color, kind, fill);
    } else if (auto* text = dynamic_cast<const Platform::Text*>(item.graphic)) {
        float size = text->fontSize * item.canvas->ScaleFactor();
        // Every alignment other than Left and Right is treated as centred, and the vertical place
        // is always the middle.
        int horizontal = text->alignment == Platform::TextAlignment::Left    ? 0
                         : text->alignment == Platform::TextAlignment::Right ? 2
                                                                             : 1;
        AddText(text->GetText(), r.min, r.max, size, color, horizontal, 1);
    }
}

void Renderer::AddLabels() {
    for (const Engine::Gui::DrawnLabel& label : Engine::Gui::Labels()) {
        // The value is split as a row and column of a grid three wide. For 5, the remainder 2
        // means right and the quotient 1 gives 2 - 1 = 1, the middle row.
        int a = static_cast<int>(label.style.alignment);
        // Rows of the alignment: upper, middle, lower; the text's vertical
        // place counts from the bottom, so upper is 2.
        AddText(label.text, label.rect.min, label.rect.max, static_cast<float>(label.style.fontSize),
                label.style.textColor, a % 3, 2 - a / 3);
    }
}

// Lines of text in a rectangle: horizontal 0 left, 1 centre, 2 right;
// vertical 0 bottom, 1 middle, 2 top. Text runs past the rectangle rather
// than being cut.
void Renderer::AddText(std::string_view text, Platform::Vector2 min, Platform::Vector2 max, float pixelSize,
                       Platform::Color color, int horizontal, int vertical) {
    if (!_font.Loaded() || text.empty() || !(pixelSize > 0) || color.a <= 0) return;
    // Font measures are in pixels at the baked size, so k brings all of them to the wanted size.
    float k = pixelSize / Font::kBakeSize;
    float ascent = _font.Ascent() * k, descent = _font.Descent() * k;
    float lineHeight = (_font.Ascent() - _font.Descent() + _font.LineGap()) * k;
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // One line's height plus a line step for each further line. With ascent 16, descent -4 and gap
    // 2, three lines take 20 + 2 * 22 = 64. Centred in a rectangle from 0 to 100, the top is 50 +
    // 32 = 82 and the first baseline 66.
    float block = (ascent - descent) + lineHeight * static_cast<float>(lines - 1);
    float top = vertical == 2 ? max.y : vertical == 0 ? min.y + block : 0.5f * (min.y + max.y) + 0.5f * block;
    float baseline = top - ascent;
    const float invW = 1.0f / Font::kAtlasWidth, invH = 1.0f / Font::kAtlasHeight;
    std::size_t start = 0;
    // The test includes the end so that text ending in a line break still runs through its last,
    // empty line, matching the count above. After the final line start is size + 1 and the loop
    // stops.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        float width = _font.LineWidth(line) * k;
        float pen = horizontal == 0 ? min.x : horizontal == 2 ? max.x - width : 0.5f * (min.x + max.x - width);
        for (std::size_t i = 0; i < line.size();) {
            // NextCodepoint moves i forward; the loop has no step of its own.
            const Glyph& g = _font.Get(NextCodepoint(line, i));
            // Glyphs without a picture, such as a space, add no quad but still move the pen.
            if (g.w > 0) {
                // The glyph's offset counts downwards from the baseline while the screen counts
                // upwards, hence the minus signs. For the same reason the lower edge y0 takes the
                // atlas row g.y + g.h.
                float x0 = pen + g.xoff * k, y1 = baseline - g.yoff * k;
                float x1 = x0 + static_cast<float>(g.w) * k, y0 = y1 - static_cast<float>(g.h) * k;
                Quad(x0, y0, x1, y1, static_cast<float>(g.x) * invW, static_cast<float>(g.y + g.h) * invH,
                     static_cast<float>(g.x + g.w) * invW, static_cast<float>(g.y) * invH, color, 1);
            }
            pen += g.advance * k;
        }
        baseline -= lineHeight;
        start = end + 1;
    }
}

void Renderer::Flush(const glm::mat4& proj) {
    if (_vertices.empty()) return;
    gl.UseProgram(_flatProgram);
    gl.UniformMatrix4fv(_flat.proj, 1, GL_FALSE, glm::value_ptr(proj));
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, _atlasTexture);
    gl.Uniform1i(_flat.atlas, 0);
    gl.BindVertexArray(_quadVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    // Grows to the vector's capacity rather than its size, so a slowly rising count does not
    // reallocate each frame. The ceiling is 64 full batches, 4194304 vertices; quads past it are
    // not drawn.
    if (_vertices.size() > _quadCapacity) {
        _quadCapacity = std::min(_vertices.capacity(), kQuadsPerBatch * 4 * 64);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadCapacity * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    }
    std::size_t total = std::min(_vertices.size(), _quadCapacity);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total * sizeof(Vertex)), _vertices.data());
    // Batches of at most kQuadsPerBatch quads, each starting at its own
    // vertex offset through the attribute pointers.
    for (std::size_t first = 0; first < total; first += kQuadsPerBatch * 4) {
        std::size_t count = std::min(total - first, kQuadsPerBatch * 4);
        // The indices start at 0 for each batch, so the pointers move instead. The second batch
        // begins at vertex 65536, and each attribute is shifted by that many whole vertices. The
        // shift stays in the vertex array, which is why even a single batch sets its pointers
        // again.
        auto attribute = [&](GLuint index, GLint n, std::size_t offset) {
            gl.VertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                   reinterpret_cast<const void*>(first * sizeof(Vertex) + offset * sizeof(float)));
        };
        attribute(0, 3, 0);
        attribute(1, 2, 3);
        attribute(2, 4, 5);
        attribute(3, 4, 9);
        // Six indices for every four vertices: 4096 vertices make 6144 indices.
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    gl.BindVertexArray(0);
    // Empties the list for the next pass, which would otherwise draw these quads again under its
    // own projection.
    _vertices.clear();
}

// Copies the finished frame to the window and does nothing before the first Render. Swapping the
// buffers is left to the caller.
void Renderer::Present(int windowWidth, int windowHeight) {
    if (!_frameFbo) return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _frameFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, windowWidth, windowHeight);
    // Equal sizes are copied pixel for pixel. Otherwise the frame is stretched over the whole
    // window with smoothing, without keeping its proportions.
    bool same = windowWidth == _width && windowHeight == _height;
    if (!same) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    gl.BlitFramebuffer(0, 0, _width, _height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                       same ? GL_NEAREST : GL_LINEAR);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Gives four bytes per pixel with the top row first, at the size of the last rendered frame.
// Without a frame the size is 0 and the result is empty.
void Renderer::ReadPixels(std::vector<std::uint8_t>& rgba) {
    auto row = static_cast<std::size_t>(_width) * 4;
    rgba.resize(row * static_cast<std::size_t>(_height));
    if (!_frameFbo) return;
    // A second buffer, kept between calls, since the rows have to change places. With a height of
    // 3, output row 0 comes from GL row 2.
    _readback.resize(rgba.size());
    // Read from the resolved frame, because GL does not allow ReadPixels on a multisampled
    // framebuffer.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _frameFbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, _readback.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's first row is the bottom one.
    for (int y = 0; y < _height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row], &_readback[static_cast<std::size_t>(_height - 1 - y) * row], row);
}

}  // namespace GlRender
