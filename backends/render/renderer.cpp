#include "backends/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backends/render/shaders.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/rendering.h"

namespace GlRender {
namespace {

// The particles' per-particle randomness.
std::uint32_t Hash(std::uint32_t x) { return Engine::MixHash(x); }
float Unit(std::uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000); }

// Light from above, behind the camera's usual place and a little to the left.
const glm::vec3 kLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.55f));
constexpr std::size_t kQuadsPerBatch = 16384;  // 16-bit indices
constexpr int kMostParticlesPerSystem = 64;
// A mesh whose bounding sphere is at most this many pixels across draws its
// coarse triangles: the mesh's vertices gathered on a grid of kCoarseCells
// cells along its largest side, a cell at most 8 of those pixels wide. A
// software rasteriser spends a fixed time per triangle, and a far mesh of
// hundreds of triangles covers a few dozen pixels.
constexpr float kCoarsePixels = 40.0f;
constexpr int kCoarseCells = 5;
// Taken only when it leaves out at least this share of the triangles, and
// keeps at least the second: a grid that takes away more has taken the
// shape itself, not its fineness (a jagged edge turns into a round one).
constexpr float kCoarseGain = 0.3f;
constexpr float kCoarseLeast = 0.25f;
// The bands beside a play area that is narrower than the surface: the sky's
// colour this much darker, so the column reads as the game and the bands as
// its frame.
constexpr float kBackdropShade = 0.45f;
// The top of the sky against its colour at the horizon.
constexpr float kSkyTopShade = 0.72f;

// "const int kRect = 0;" and so on: the engine's shapes for the flat shader.
std::string ShapeConstants() {
    std::string out;
    for (int k = 0; k < static_cast<int>(Engine::ShapeKind::Count); ++k)
        out += "const int k" + std::string(Engine::ShapeKindName(static_cast<Engine::ShapeKind>(k))) + " = " +
               std::to_string(k) + ";\n";
    return out;
}

bool SoftwareName(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

// The same displacement as the bend shader, for culling a mesh where it is drawn.
glm::vec3 Bend(glm::vec3 p, glm::vec4 centre, glm::vec4 direction, float power, float offset) {
    glm::vec3 dir(direction);
    glm::vec3 u = glm::dot(dir, dir) > 1e-12f ? glm::normalize(dir) : glm::vec3(0, -1, 0);
    glm::vec3 d = p - glm::vec3(centre);
    glm::vec3 q = d - glm::dot(d, u) * u;
    float e = std::max(glm::length(q) - offset, 0.0f);
    return p + u * (power * e * e);
}

GLuint Renderbuffer(GLenum format, int samples, int width, int height) {
    GLuint rb = 0;
    gl.GenRenderbuffers(1, &rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0)
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        gl.RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return rb;
}

// A frame buffer of the colour renderbuffer and the depth one (none when 0), left bound.
GLuint Framebuffer(GLuint color, GLuint depth) {
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (depth) gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return fbo;
}

// A mesh's vertex attributes (0 to 3) from the bound vertex buffer, and the
// instance's (4 to 11) switched on, stepping once an instance.
void MeshAttributes() {
    auto attribute = [](GLuint index, GLint count, std::size_t offset) {
        gl.EnableVertexAttribArray(index);
        gl.VertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Platform::MeshVertex),
                               reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, offsetof(Platform::MeshVertex, position));
    attribute(1, 3, offsetof(Platform::MeshVertex, normal));
    attribute(2, 4, offsetof(Platform::MeshVertex, color));
    attribute(3, 2, offsetof(Platform::MeshVertex, uv));
    for (GLuint i = 4; i <= 11; ++i) {
        gl.EnableVertexAttribArray(i);
        gl.VertexAttribDivisor(i, 1);
    }
}

}  // namespace

std::vector<std::uint16_t> CoarseIndices(const std::vector<Platform::MeshVertex>& vertices,
                                         const std::vector<std::uint16_t>& indices) {
    std::vector<std::uint16_t> out;
    if (vertices.empty() || indices.size() < 3) return out;
    glm::vec3 low(1e30f), high(-1e30f);
    for (const Platform::MeshVertex& v : vertices) {
        glm::vec3 p(v.position[0], v.position[1], v.position[2]);
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    float side = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    if (!(side > 0) || !std::isfinite(side)) return out;
    // Cubic cells, kCoarseCells along the largest side.
    float cell = side / static_cast<float>(kCoarseCells);
    auto cellOf = [&](const Platform::MeshVertex& v) {
        auto axis = [&](int a) {
            return std::clamp(static_cast<int>((v.position[a] - low[a]) / cell), 0, kCoarseCells - 1);
        };
        return (axis(0) * kCoarseCells + axis(1)) * kCoarseCells + axis(2);
    };
    // Each cell's vertices stand for one: the one nearest their mean place.
    constexpr int kCells = kCoarseCells * kCoarseCells * kCoarseCells;
    std::vector<glm::vec4> sum(kCells, glm::vec4(0));
    std::vector<int> cells(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        cells[i] = cellOf(vertices[i]);
        const float* p = vertices[i].position;
        sum[static_cast<std::size_t>(cells[i])] += glm::vec4(p[0], p[1], p[2], 1);
    }
    std::vector<int> chosen(kCells, -1);
    std::vector<float> nearest(kCells, 1e30f);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        auto c = static_cast<std::size_t>(cells[i]);
        glm::vec3 mean = glm::vec3(sum[c]) / sum[c].w;
        const float* p = vertices[i].position;
        float d = glm::length(glm::vec3(p[0], p[1], p[2]) - mean);
        if (d < nearest[c]) {
            nearest[c] = d;
            chosen[c] = static_cast<int>(i);
        }
    }
    // A triangle is kept when its corners stand for three vertices.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::uint16_t k[3];
        for (int j = 0; j < 3; ++j) {
            std::uint16_t index = indices[t + static_cast<std::size_t>(j)];
            if (index >= vertices.size()) return {};
            k[j] = static_cast<std::uint16_t>(chosen[static_cast<std::size_t>(cells[index])]);
        }
        if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) continue;
        out.insert(out.end(), k, k + 3);
    }
    return out;
}

Renderer::~Renderer() = default;

bool Renderer::BuildProgram(MeshProgram& p, PendingProgram& pending, std::string& error) {
    p.program = FinishLink(pending, error);
    if (!p.program) return false;
    p.viewProj = gl.GetUniformLocation(p.program, "uViewProj");
    p.light = gl.GetUniformLocation(p.program, "uLight");
    p.eye = gl.GetUniformLocation(p.program, "uEye");
    p.fog = gl.GetUniformLocation(p.program, "uFog");
    p.fogRange = gl.GetUniformLocation(p.program, "uFogRange");
    p.unlit = gl.GetUniformLocation(p.program, "uUnlit");
    // The uniforms a material feeds: those named with a leading "_".
    p.material.clear();
    GLint count = 0;
    gl.GetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(p.program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        if (name[0] != '_') continue;
        if (type != GL_FLOAT && type != GL_FLOAT_VEC2 && type != GL_FLOAT_VEC3 && type != GL_FLOAT_VEC4) continue;
        p.material.push_back(
            {std::string(name, static_cast<std::size_t>(length)), gl.GetUniformLocation(p.program, name), type});
    }
    p.values.assign(p.material.size(), glm::vec4(0));
    return true;
}

bool Renderer::Init(const std::string& fontPath, std::string& error) {
    Start(fontPath);
    return Finish(error);
}

void Renderer::Start(const std::string& fontPath) {
    DropPending();
    _ready = false;
    // Errors left by calls before this one (a context lost and given back)
    // are not the set-up's.
    for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {}
    // Asked once: a lost context answers queries with an error, which would
    // stay pending into the next set-up.
    GLint most = 0;
    gl.GetIntegerv(GL_MAX_SAMPLES, &most);
    _maxSamples = std::max(0, static_cast<int>(most));
    _pending[0] = StartLink("#define BEND 0\n", kLitVertex, kLitFragment);
    _pending[1] = StartLink("#define BEND 1\n", kLitVertex, kLitFragment);
    const std::string shapes = ShapeConstants();
    for (std::size_t k = 0; k < _flat.size(); ++k)
        _pending[2 + k] = StartLink(
            shapes + "#define SHAPE k" + std::string(Engine::ShapeKindName(static_cast<Engine::ShapeKind>(k))) + "\n",
            kFlatVertex, kFlatFragment);
    const GLubyte* rendererName = gl.GetString(GL_RENDERER);
    _software = rendererName && SoftwareName(reinterpret_cast<const char*>(rendererName));
    _envSamples = -1;
    if (const char* setting = std::getenv("TP_MSAA"); setting && *setting) {
        char* end = nullptr;
        long n = std::strtol(setting, &end, 10);
        if (end && *end == '\0' && n >= 0 && n <= 64) _envSamples = static_cast<int>(n);
    }
    _directResolve = true;
    _directResolveChecked = false;
    _warmed = 0;

    // One index buffer for every batch of quads: 0 1 2, 0 2 3 per quad.
    std::vector<std::uint16_t> quadIndices;
    quadIndices.reserve(kQuadsPerBatch * 6);
    for (std::size_t q = 0; q < kQuadsPerBatch; ++q) {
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
    _quadCapacity = 4096;
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadCapacity * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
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
    if (!_font.Load(fontPath, fontError)) {
        Platform::Log::Warning(fontError + "; text is not drawn");
    } else {
        gl.GenTextures(1, &_atlasTexture);
        gl.BindTexture(GL_TEXTURE_2D, _atlasTexture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                      _font.Atlas().data());
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    _vertices.reserve(_quadCapacity);
    _runs.reserve(64);
}

bool Renderer::Finish(std::string& error) {
    if (_ready) return true;
    bool built = BuildProgram(_plain, _pending[0], error) && BuildProgram(_bend, _pending[1], error);
    for (std::size_t k = 0; built && k < _flat.size(); ++k) {
        FlatProgram& flat = _flat[k];
        flat.program = FinishLink(_pending[2 + k], error);
        built = flat.program != 0;
        if (!built) break;
        flat.proj = gl.GetUniformLocation(flat.program, "uProj");
        // The textures' units are the program's own: set once. A shape that
        // reads neither has neither uniform (-1, which GL ignores).
        gl.UseProgram(flat.program);
        gl.Uniform1i(gl.GetUniformLocation(flat.program, "uAtlas"), 0);
        gl.Uniform1i(gl.GetUniformLocation(flat.program, "uSprites"), 1);
    }
    gl.UseProgram(0);
    if (!built) {
        // What was started and not finished is released with it.
        DropPending();
        return false;
    }
    GLenum glError = gl.GetError();
    if (glError != GL_NO_ERROR) {
        error = "OpenGL ES error " + std::to_string(glError) + " while setting up the renderer";
        return false;
    }
    _ready = true;
    return true;
}

void Renderer::DropPending() {
    if (!gl.DeleteProgram) return;
    for (PendingProgram& p : _pending) {
        for (GLuint& shader : p.shaders) {
            gl.DeleteShader(shader);
            shader = 0;
        }
        gl.DeleteProgram(p.program);
        p.program = 0;
    }
}

void Renderer::Release() {
    if (!gl.DeleteProgram) return;
    DropPending();
    FreeTargets();
    FreeWarm();
    gl.DeleteFramebuffers(1, &_sendFbo);
    gl.DeleteRenderbuffers(1, &_sendColor);
    _sendFbo = _sendColor = 0;
    if (_sent) gl.DeleteSync(_sent);
    _sent = nullptr;
    for (MeshGpu& m : _meshGpu) {
        gl.DeleteBuffers(1, &m.vbo);
        gl.DeleteBuffers(1, &m.ibo);
        gl.DeleteVertexArrays(1, &m.vao);
        gl.DeleteBuffers(1, &m.coarseIbo);
        gl.DeleteVertexArrays(1, &m.coarseVao);
    }
    _meshGpu.clear();
    gl.DeleteBuffers(1, &_instanceVbo);
    _instanceVbo = 0;
    _instanceCapacity = 0;
    for (GLuint& texture : _textures) gl.DeleteTextures(1, &texture);
    _textures.clear();
    _batchSprites = 0;
    gl.DeleteBuffers(1, &_quadVbo);
    gl.DeleteBuffers(1, &_quadIbo);
    gl.DeleteVertexArrays(1, &_quadVao);
    gl.DeleteTextures(1, &_atlasTexture);
    gl.DeleteProgram(_plain.program);
    gl.DeleteProgram(_bend.program);
    for (FlatProgram& flat : _flat) {
        gl.DeleteProgram(flat.program);
        flat = {};
    }
    _quadVbo = _quadIbo = _quadVao = _atlasTexture = _plain.program = _bend.program = 0;
    _ready = false;
}

void Renderer::FreeTargets() {
    gl.DeleteFramebuffers(1, &_drawFbo);
    gl.DeleteFramebuffers(1, &_frameFbo);
    gl.DeleteRenderbuffers(1, &_drawColor);
    gl.DeleteRenderbuffers(1, &_drawDepth);
    gl.DeleteRenderbuffers(1, &_frameColor);
    gl.DeleteRenderbuffers(1, &_frameDepth);
    _drawFbo = _frameFbo = _drawColor = _drawDepth = _frameColor = _frameDepth = 0;
    _width = _height = 0;
}

void Renderer::SetMultisampling(int samples) { _wantSamples = samples < 0 ? kAutomatic : samples; }

int Renderer::FrameSamples() const {
    int want = _wantSamples;
    if (want == kAutomatic) want = _envSamples >= 0 ? _envSamples : _software ? 0 : 4;
    return std::min(want, _maxSamples);
}

void Renderer::EnsureTargets(int width, int height) {
    int samples = FrameSamples();
    if (width == _width && height == _height && samples == _samples && _frameFbo) return;
    FreeTargets();
    _samples = samples;
    auto complete = [&](const char* what) {
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Platform::Log::Error(std::string("the ") + what + " frame buffer of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " is not complete");
    };
    if (_samples > 0) {
        _drawColor = Renderbuffer(GL_RGBA8, _samples, width, height);
        _drawDepth = Renderbuffer(GL_DEPTH_COMPONENT24, _samples, width, height);
        _drawFbo = Framebuffer(_drawColor, _drawDepth);
        complete("multisampled");
    }
    _frameColor = Renderbuffer(GL_RGBA8, 0, width, height);
    // Without multisampling the frame is drawn here directly and needs depth.
    if (_samples == 0) _frameDepth = Renderbuffer(GL_DEPTH_COMPONENT24, 0, width, height);
    _frameFbo = Framebuffer(_frameColor, _frameDepth);
    complete("frame");
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    _width = width;
    _height = height;
}

// ---------------------------------------------------------------- drawing

void Renderer::Render(const Engine::World& world, int width, int height) {
    if (!_ready) return;
    _list.Build(world);
    Draw(_list, width, height);
}

void Renderer::Draw(const Engine::RenderList& list, int width, int height) {
    if (!_ready) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    EnsureTargets(width, height);
    _stats = {};

    gl.BindFramebuffer(GL_FRAMEBUFFER, _samples > 0 ? _drawFbo : _frameFbo);
    _resolved = _samples == 0;
    const Engine::CameraView& view = list.View();
    Platform::Color background = view.background;
    gl.DepthMask(GL_TRUE);
    // The game's screen may be a column of the surface (engine/host.h): the
    // bands beside it get a deeper shade of the sky, the column the frame.
    Engine::PlayArea play = list.Play();
    bool column = play.width > 0 && play.height > 0 && play.x >= 0 && play.y >= 0 && play.x + play.width <= width &&
                  play.y + play.height <= height && (play.width < width || play.height < height);
    if (column) {
        gl.Viewport(0, 0, width, height);
        gl.ClearColor(background.r * kBackdropShade, background.g * kBackdropShade, background.b * kBackdropShade,
                      1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(play.x, play.y, play.width, play.height);
        gl.Viewport(play.x, play.y, play.width, play.height);
        width = play.width;
        height = play.height;
    } else {
        gl.Viewport(0, 0, width, height);
    }
    gl.ClearColor(background.r, background.g, background.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Blending keeps the frame opaque: alpha only ever grows towards 1.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (view.present) {
        _stats.camera = true;
        _eye = view.position;
        glm::quat rotation = view.rotation;
        glm::mat4 projection = Engine::Projection(view, static_cast<float>(width) / static_cast<float>(height));
        glm::mat4 viewProj = projection * Engine::ViewMatrix(view);
        _pixelsPerUnit = projection[1][1] * 0.5f * static_cast<float>(height);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        // Triangles facing away are skipped: meshes wind their front faces
        // counter-clockwise in their own space, which the view's turn from
        // the scene's left-handed space to GL's makes clockwise on screen.
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        DrawMeshes(list, viewProj);
        gl.Disable(GL_CULL_FACE);

        gl.Enable(GL_BLEND);
        gl.DepthMask(GL_FALSE);
        glm::vec3 right = rotation * glm::vec3(1, 0, 0);
        glm::vec3 up = rotation * glm::vec3(0, 1, 0);
        for (const Engine::ParticleDraw& system : list.Particles()) AddParticles(system, list.Time(), right, up);
        Flush(viewProj);
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_DEPTH_TEST);
    }

    gl.Enable(GL_BLEND);
    // The user interface is laid out in the game's screen pixels (the
    // reference screen of engine/host.h), which span the whole framebuffer.
    float screenWidth = list.Width() > 0 ? static_cast<float>(list.Width()) : static_cast<float>(width);
    float screenHeight = list.Height() > 0 ? static_cast<float>(list.Height()) : static_cast<float>(height);
    glm::mat4 screen = glm::ortho(0.0f, screenWidth, 0.0f, screenHeight, -1.0f, 1.0f);
    for (const Engine::UiDraw& item : list.Ui()) {
        // One atlas a run: another one starts the next.
        if (item.shape == Engine::ShapeKind::Sprite) _batchSprites = SpriteTexture(item);
        AddUi(item);
    }
    Flush(screen);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::SkyGradient(const Engine::CameraView& view, const glm::mat4& viewProj, const Engine::RenderList& list) {
    // The horizon: a point far ahead, level with the eye, on the picture.
    glm::vec3 forward = view.rotation * glm::vec3(0, 0, 1);
    glm::vec3 level(forward.x, 0, forward.z);
    if (glm::length(level) < 1e-4f) return;
    float far = std::max(view.farClip, 1.0f) * 0.5f;
    glm::vec4 c = viewProj * glm::vec4(view.position + glm::normalize(level) * far, 1);
    if (!(c.w > 0)) return;
    float w = static_cast<float>(std::max(list.Width(), 1)), h = static_cast<float>(std::max(list.Height(), 1));
    // The bend sinks the track below the horizon, so the sky shows under it
    // too: the gradient reaches down to the horizon or the picture's middle,
    // whichever is lower.
    float horizon = std::clamp((c.y / c.w * 0.5f + 0.5f) * h, 0.0f, h * 0.5f);
    // From a deeper shade at the top of the picture to the sky's own colour,
    // which the fog fades the far track into.
    Platform::Color low = view.background;
    Platform::Color high{low.r * kSkyTopShade, low.g * kSkyTopShade, low.b * (0.5f + 0.5f * kSkyTopShade), 1};
    auto k = static_cast<float>(Engine::ShapeKind::Rect);
    float height = h - horizon;
    // Drawn after the opaque meshes, at the far end of the depth range (z -1
    // of this projection is depth 1, what the frame is cleared to): only the
    // pixels no mesh covers are shaded, and the see-through meshes blend
    // over it as before.
    constexpr float z = -1;
    Run(Engine::ShapeKind::Rect);
    _runs.back().count += 4;
    _vertices.push_back({0, horizon, z, 0, 0, low.r, low.g, low.b, 1, k, w, height, 1});
    _vertices.push_back({w, horizon, z, 1, 0, low.r, low.g, low.b, 1, k, w, height, 1});
    _vertices.push_back({w, h, z, 1, 1, high.r, high.g, high.b, 1, k, w, height, 1});
    _vertices.push_back({0, h, z, 0, 1, high.r, high.g, high.b, 1, k, w, height, 1});
    // Among the meshes, whose back faces are culled; the quad faces either way.
    gl.Disable(GL_CULL_FACE);
    gl.DepthMask(GL_FALSE);
    Flush(glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f));
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_CULL_FACE);
}

void Renderer::UseMaterial(MeshProgram& p, const Platform::Material* material) {
    // Every material uniform of the program gets the property of its name,
    // or zero: a value must not leak from the material drawn before.
    for (std::size_t i = 0; i < p.material.size(); ++i) {
        const MaterialUniform& u = p.material[i];
        glm::vec4 value(0);
        if (material)
            for (std::size_t k = 0; k < material->PropertyCount(); ++k)
                if (material->PropertyName(k) == u.name) {
                    value = material->PropertyValue(k);
                    break;
                }
        p.values[i] = value;
        switch (u.type) {
            case GL_FLOAT: gl.Uniform1fv(u.location, 1, &value.x); break;
            case GL_FLOAT_VEC2: gl.Uniform2fv(u.location, 1, &value.x); break;
            case GL_FLOAT_VEC3: gl.Uniform3fv(u.location, 1, &value.x); break;
            default: gl.Uniform4fv(u.location, 1, &value.x); break;
        }
    }
}

const Renderer::MeshGpu& Renderer::Gpu(const Engine::MeshDraw& item) {
    if (item.meshNumber >= _meshGpu.size()) _meshGpu.resize(item.meshNumber + 1);
    MeshGpu& m = _meshGpu[item.meshNumber];
    if (m.vao) return m;
    // Made at the mesh's first draw and kept for the run: meshes are assets,
    // shared by every renderer that names them and never changed.
    const std::vector<Platform::MeshVertex>& vertices = item.mesh->Vertices();
    const std::vector<std::uint16_t>& indices = item.mesh->Indices();
    gl.GenVertexArrays(1, &m.vao);
    gl.BindVertexArray(m.vao);
    gl.GenBuffers(1, &m.vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Platform::MeshVertex)),
                  vertices.data(), GL_STATIC_DRAW);
    gl.GenBuffers(1, &m.ibo);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                  indices.data(), GL_STATIC_DRAW);
    // The instance's attributes are pointed into the instance buffer at each draw.
    MeshAttributes();
    m.count = static_cast<GLsizei>(indices.size());
    m.radius = item.mesh->Radius();
    std::vector<std::uint16_t> coarse = CoarseIndices(vertices, indices);
    auto kept = static_cast<float>(coarse.size()) / static_cast<float>(std::max<GLsizei>(m.count, 1));
    if (kept >= kCoarseLeast && kept <= 1.0f - kCoarseGain) {
        // A second vertex array over the same vertices with the coarse indices.
        gl.GenVertexArrays(1, &m.coarseVao);
        gl.BindVertexArray(m.coarseVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl.GenBuffers(1, &m.coarseIbo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.coarseIbo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(coarse.size() * sizeof(std::uint16_t)),
                      coarse.data(), GL_STATIC_DRAW);
        MeshAttributes();
        m.coarseCount = static_cast<GLsizei>(coarse.size());
    }
    gl.BindVertexArray(0);
    return m;
}

// The bend a material gives its meshes, read as the shader reads it.
struct BendValues {
    glm::vec4 centre{0}, direction{0};
    float power = 0, offset = 0;
};
static BendValues BendOf(const Platform::Material* m) {
    BendValues b;
    if (!m) return b;
    for (std::size_t k = 0; k < m->PropertyCount(); ++k) {
        std::string_view n = m->PropertyName(k);
        glm::vec4 v = m->PropertyValue(k);
        if (n == "_Center")
            b.centre = v;
        else if (n == "_Direction")
            b.direction = v;
        else if (n == "_Power")
            b.power = v.x;
        else if (n == "_Offset")
            b.offset = v.x;
    }
    return b;
}

void Renderer::DrawMeshes(const Engine::RenderList& list, const glm::mat4& viewProj) {
    std::span<const Engine::MeshDraw> items = list.Meshes();
    if (items.empty()) {
        SkyGradient(list.View(), viewProj, list);
        return;
    }
    const Engine::Fog& fog = list.View().fog;
    // The six planes of the view volume (x, y, z of the clip space each
    // against w), normalised, to skip meshes wholly outside it: most of the
    // track lies behind the camera or beyond its sides.
    glm::mat4 t = glm::transpose(viewProj);
    glm::vec4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& plane : planes) plane /= glm::length(glm::vec3(plane));

    // First every visible item into an instance, runs of one mesh in one
    // material (the list's order puts them together) into one batch; then
    // one upload and a draw a batch. A level's repeated meshes, a hundred draws
    // one by one, are a handful.
    _instances.clear();
    _batches.clear();
    const Platform::Material* bendFor = nullptr;
    bool bendKnown = false;
    BendValues bend;
    std::size_t index = 0;
    for (const Engine::MeshDraw& item : items) {
        bool transparent = index++ >= list.OpaqueCount();
        MeshProgram& program = Engine::Bends(item.shader) ? _bend : _plain;
        const MeshGpu& mesh = Gpu(item);
        glm::mat4 model = glm::scale(item.world, item.deform);
        float scale = std::max(
            {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
        glm::vec3 centre(model[3]);
        if (&program == &_bend) {
            // Culled where the bend puts the mesh's centre, by the values
            // the shader gets.
            if (!bendKnown || item.material != bendFor) {
                bendKnown = true;
                bendFor = item.material;
                bend = BendOf(item.material);
            }
            centre = Bend(centre, bend.centre, bend.direction, bend.power, bend.offset);
        }
        float radius = mesh.radius * scale;
        bool outside = false;
        for (const glm::vec4& plane : planes)
            outside = outside || glm::dot(glm::vec3(plane), centre) + plane.w < -radius;
        if (outside) {
            ++_stats.culled;
            continue;
        }
        bool unlit = Engine::Unlit(item.shader);
        // Far and small: the coarse triangles. Not for the see-through
        // meshes, whose order is theirs.
        float depth = glm::dot(glm::vec4(t[3]), glm::vec4(centre, 1.0f));
        bool coarse =
            !transparent && mesh.coarseVao && depth > radius && 2.0f * radius * _pixelsPerUnit <= kCoarsePixels * depth;
        _stats.coarse += coarse ? 1 : 0;
        Batch* last = _batches.empty() ? nullptr : &_batches.back();
        if (!last || last->program != &program || last->material != item.material || last->mesh != item.meshNumber ||
            last->unlit != unlit || last->transparent != transparent || last->coarse != coarse)
            _batches.push_back(
                {&program, item.material, item.meshNumber, unlit, transparent, coarse, _instances.size(), 0});
        ++_batches.back().count;
        Instance& in = _instances.emplace_back();
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        std::memcpy(in.model, glm::value_ptr(model), sizeof in.model);
        std::memcpy(in.normal, glm::value_ptr(normal), sizeof in.normal);
        const float color[4] = {item.color.r, item.color.g, item.color.b, item.color.a};
        std::memcpy(in.color, color, sizeof in.color);
        ++_stats.meshes;
    }
    if (_instances.empty()) {
        SkyGradient(list.View(), viewProj, list);
        return;
    }

    if (!_instanceVbo) gl.GenBuffers(1, &_instanceVbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    if (_instances.size() > _instanceCapacity) {
        _instanceCapacity = _instances.capacity();
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity * sizeof(Instance)), nullptr,
                      GL_DYNAMIC_DRAW);
    }
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_instances.size() * sizeof(Instance)),
                     _instances.data());

    auto begin = [&](MeshProgram& p) {
        gl.UseProgram(p.program);
        gl.UniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        gl.Uniform3fv(p.light, 1, glm::value_ptr(kLight));
        gl.Uniform3fv(p.eye, 1, glm::value_ptr(_eye));
        float fogColor[4] = {fog.color.r, fog.color.g, fog.color.b, fog.amount};
        gl.Uniform4fv(p.fog, 1, fogColor);
        // A fog that ends where it starts would divide by zero.
        const float fogRange[2] = {fog.start, std::max(fog.end, fog.start + 1e-3f)};
        gl.Uniform2fv(p.fogRange, 1, fogRange);
    };
    MeshProgram* current = nullptr;
    const Platform::Material* material = nullptr;
    bool materialSet = false, blending = false;
    int unlitSet = -1;
    for (const Batch& batch : _batches) {
        if (batch.transparent && !blending) {
            // The sky between the opaque meshes and those it shows through.
            SkyGradient(list.View(), viewProj, list);
            current = nullptr;
            blending = true;
            gl.Enable(GL_BLEND);
            gl.DepthMask(GL_FALSE);
        }
        if (batch.program != current) {
            current = batch.program;
            begin(*current);
            materialSet = false;
            unlitSet = -1;
        }
        if (!materialSet || batch.material != material) {
            material = batch.material;
            materialSet = true;
            UseMaterial(*current, material);
        }
        if (unlitSet != (batch.unlit ? 1 : 0)) {
            unlitSet = batch.unlit ? 1 : 0;
            gl.Uniform1i(current->unlit, unlitSet);
        }
        const MeshGpu& mesh = _meshGpu[batch.mesh];
        gl.BindVertexArray(batch.coarse ? mesh.coarseVao : mesh.vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        InstanceAttributes(batch.first * sizeof(Instance));
        gl.DrawElementsInstanced(GL_TRIANGLES, batch.coarse ? mesh.coarseCount : mesh.count, GL_UNSIGNED_SHORT, nullptr,
                                 static_cast<GLsizei>(batch.count));
        ++_stats.drawCalls;
    }
    if (!blending) SkyGradient(list.View(), viewProj, list);
    gl.BindVertexArray(0);
}

void Renderer::InstanceAttributes(std::size_t base) {
    for (GLuint column = 0; column < 4; ++column)
        gl.VertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               reinterpret_cast<const void*>(base + offsetof(Instance, model) + column * 16));
    for (GLuint column = 0; column < 3; ++column)
        gl.VertexAttribPointer(8 + column, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               reinterpret_cast<const void*>(base + offsetof(Instance, normal) + column * 12));
    gl.VertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                           reinterpret_cast<const void*>(base + offsetof(Instance, color)));
}

void Renderer::AddParticles(const Engine::ParticleDraw& system, double time, glm::vec3 right, glm::vec3 up) {
    float rate = system.emissionRate, life = system.lifetime;
    if (!(rate > 0) || !(life > 0)) return;
    // Each particle is a function of its emission number alone: no state to
    // keep between frames, and a frame drawn twice looks the same.
    int count = std::min(kMostParticlesPerSystem, static_cast<int>(std::ceil(rate * life)));
    glm::vec3 origin = system.origin;
    // Emitted in a cone about the emitter's forward axis, falling a little.
    glm::vec3 forward = system.forward;
    auto newest = static_cast<long long>(std::floor(time * rate));
    std::uint32_t seed = system.seed;
    auto shape = static_cast<float>(system.shape);
    for (int k = 0; k < count; ++k) {
        long long n = newest - k;
        float age = static_cast<float>(time - static_cast<double>(n) / rate);
        if (age < 0 || age > life) continue;
        std::uint32_t h = Hash(seed ^ static_cast<std::uint32_t>(n));
        float a = Unit(h) * 6.2831853f, spread = 0.35f + 0.65f * Unit(Hash(h));
        glm::vec3 side =
            glm::normalize(glm::cross(forward, std::abs(forward.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
        glm::vec3 side2 = glm::cross(forward, side);
        glm::vec3 dir = glm::normalize(forward + (side * std::cos(a) + side2 * std::sin(a)) * spread);
        glm::vec3 centre = origin + dir * (system.speed * age) + glm::vec3(0, -2.5f * age * age, 0);
        float s = system.sizeMin + (system.sizeMax - system.sizeMin) * Unit(Hash(h ^ 0xA5A5A5A5U));
        float half = 0.5f * s * (1.0f - 0.5f * age / life);
        Platform::Color c = system.color;
        c.a *= 0.85f * (1.0f - age / life);
        glm::vec3 rx = right * half, uy = up * half;
        glm::vec3 p0 = centre - rx - uy, p1 = centre + rx - uy, p2 = centre + rx + uy, p3 = centre - rx + uy;
        auto vertex = [&](glm::vec3 p, float u, float v) {
            _vertices.push_back({p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a, shape, 1, 1, 1});
        };
        Run(system.shape);
        _runs.back().count += 4;
        vertex(p0, 0, 0);
        vertex(p1, 1, 0);
        vertex(p2, 1, 1);
        vertex(p3, 0, 1);
        ++_stats.particles;
    }
}

void Renderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Platform::Color c,
                    Engine::ShapeKind kind, float fill, float z) {
    float w = x1 - x0, h = y1 - y0;
    auto k = static_cast<float>(kind);
    Run(kind);
    _runs.back().count += 4;
    _vertices.push_back({x0, y0, z, u0, v0, c.r, c.g, c.b, c.a, k, w, h, fill});
    _vertices.push_back({x1, y0, z, u1, v0, c.r, c.g, c.b, c.a, k, w, h, fill});
    _vertices.push_back({x1, y1, z, u1, v1, c.r, c.g, c.b, c.a, k, w, h, fill});
    _vertices.push_back({x0, y1, z, u0, v1, c.r, c.g, c.b, c.a, k, w, h, fill});
    ++_stats.uiQuads;
}

void Renderer::AddUi(const Engine::UiDraw& item) {
    if (item.shape == Engine::ShapeKind::Glyph) {
        AddText(item.text, item.rect.min, item.rect.max, item.pixelSize, item.color, item.horizontal, item.vertical);
        return;
    }
    const Platform::ScreenRect& r = item.rect;
    if (item.shape != Engine::ShapeKind::Sprite) {
        Quad(r.min.x, r.min.y, r.max.x, r.max.y, 0, 0, 1, 1, item.color, item.shape, item.fill);
        return;
    }
    // A sprite keeps its shape: the largest square of the rectangle, centred.
    float side = std::min(r.max.x - r.min.x, r.max.y - r.min.y);
    float x0 = 0.5f * (r.min.x + r.max.x - side), y0 = 0.5f * (r.min.y + r.max.y - side);
    // The atlas's rows run down, the screen's up.
    Quad(x0, y0, x0 + side, y0 + side, item.uvMin.x, item.uvMax.y, item.uvMax.x, item.uvMin.y, item.color, item.shape,
         item.fill);
    // The shader takes a sprite's left and right edges where a shape has its size.
    for (std::size_t i = _vertices.size() - 4; i < _vertices.size(); ++i) {
        _vertices[i].w = item.uvMin.x;
        _vertices[i].h = item.uvMax.x;
    }
}

GLuint Renderer::SpriteTexture(const Engine::UiDraw& item) {
    if (item.textureNumber >= _textures.size()) _textures.resize(item.textureNumber + 1, 0);
    GLuint& texture = _textures[item.textureNumber];
    if (texture) return texture;
    // Made at the texture's first draw and kept: textures are assets, shared
    // and never changed.
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, item.texture->Width(), item.texture->Height(), 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, item.texture->Pixels().data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

namespace {

// Lines of text in a rectangle: horizontal 0 left, 1 centre, 2 right;
// vertical 0 bottom, 1 middle, 2 top. A text whose widest line would run
// past the rectangle is drawn smaller, so that it fits the rectangle's width
// (a caption of "LEVEL 100", a balance of seven digits); none is cut.
// glyph(x0, y0, x1, y1, glyph) is called for each glyph with a bitmap.
template <class F>
void LayOutText(const Font& font, std::string_view text, Platform::Vector2 min, Platform::Vector2 max, float pixelSize,
                int horizontal, int vertical, F&& glyph) {
    float k = pixelSize / Font::kBakeSize;
    float widest = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, font.LineWidth(text.substr(start, end - start)) * k);
        start = end + 1;
    }
    float room = max.x - min.x;
    if (widest > room && room > 0) k *= room / widest;
    float ascent = font.Ascent() * k, descent = font.Descent() * k;
    float lineHeight = (font.Ascent() - font.Descent() + font.LineGap()) * k;
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    float block = (ascent - descent) + lineHeight * static_cast<float>(lines - 1);
    float top = vertical == 2 ? max.y : vertical == 0 ? min.y + block : 0.5f * (min.y + max.y) + 0.5f * block;
    float baseline = top - ascent;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        float width = font.LineWidth(line) * k;
        float pen = horizontal == 0 ? min.x : horizontal == 2 ? max.x - width : 0.5f * (min.x + max.x - width);
        for (std::size_t i = 0; i < line.size();) {
            const Glyph& g = font.Get(NextCodepoint(line, i));
            if (g.w > 0) {
                float x0 = pen + g.xoff * k, y1 = baseline - g.yoff * k;
                glyph(x0, y1 - static_cast<float>(g.h) * k, x0 + static_cast<float>(g.w) * k, y1, g);
            }
            pen += g.advance * k;
        }
        baseline -= lineHeight;
        start = end + 1;
    }
}

}  // namespace

void Renderer::AddText(std::string_view text, Platform::Vector2 min, Platform::Vector2 max, float pixelSize,
                       Platform::Color color, int horizontal, int vertical) {
    if (!_font.Loaded() || text.empty() || !(pixelSize > 0) || color.a <= 0) return;
    const float invW = 1.0f / Font::kAtlasWidth, invH = 1.0f / Font::kAtlasHeight;
    LayOutText(_font, text, min, max, pixelSize, horizontal, vertical,
               [&](float x0, float y0, float x1, float y1, const Glyph& g) {
                   Quad(x0, y0, x1, y1, static_cast<float>(g.x) * invW, static_cast<float>(g.y + g.h) * invH,
                        static_cast<float>(g.x + g.w) * invW, static_cast<float>(g.y) * invH, color,
                        Engine::ShapeKind::Glyph);
               });
}

Platform::ScreenRect Renderer::TextBounds(const Engine::UiDraw& item) const {
    Platform::ScreenRect box{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    if (!_font.Loaded() || item.shape != Engine::ShapeKind::Glyph || !(item.pixelSize > 0)) return box;
    LayOutText(_font, item.text, item.rect.min, item.rect.max, item.pixelSize, item.horizontal, item.vertical,
               [&](float x0, float y0, float x1, float y1, const Glyph&) {
                   box.min = glm::min(box.min, Platform::Vector2(x0, y0));
                   box.max = glm::max(box.max, Platform::Vector2(x1, y1));
               });
    return box;
}

void Renderer::Run(Engine::ShapeKind kind) {
    GLuint sprites = kind == Engine::ShapeKind::Sprite ? _batchSprites : 0;
    if (!_runs.empty() && _runs.back().kind == kind && _runs.back().sprites == sprites) return;
    _runs.push_back({kind, sprites, _vertices.size(), 0});
}

void Renderer::Flush(const glm::mat4& proj) {
    if (_vertices.empty()) {
        _runs.clear();
        return;
    }
    gl.BindVertexArray(_quadVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    if (_vertices.size() > _quadCapacity) {
        _quadCapacity = std::min(_vertices.capacity(), kQuadsPerBatch * 4 * 64);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadCapacity * sizeof(Vertex)), nullptr,
                      GL_DYNAMIC_DRAW);
    }
    std::size_t total = std::min(_vertices.size(), _quadCapacity);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(total * sizeof(Vertex)), _vertices.data());
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, _atlasTexture);
    GLuint program = 0, sprites = 0;
    for (const FlatRun& run : _runs) {
        const FlatProgram& flat = _flat[static_cast<std::size_t>(run.kind)];
        if (flat.program != program) {
            program = flat.program;
            gl.UseProgram(program);
            gl.UniformMatrix4fv(flat.proj, 1, GL_FALSE, glm::value_ptr(proj));
        }
        if (run.kind == Engine::ShapeKind::Sprite && run.sprites != sprites) {
            sprites = run.sprites;
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(GL_TEXTURE_2D, sprites);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        // Draws of at most kQuadsPerBatch quads, each starting at its own
        // vertex through the attribute pointers.
        std::size_t end = std::min(run.first + run.count, total);
        for (std::size_t first = run.first; first < end; first += kQuadsPerBatch * 4) {
            std::size_t count = std::min(end - first, kQuadsPerBatch * 4);
            auto attribute = [&](GLuint index, GLint n, std::size_t offset) {
                gl.VertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                       reinterpret_cast<const void*>(first * sizeof(Vertex) + offset * sizeof(float)));
            };
            attribute(0, 3, 0);
            attribute(1, 2, 3);
            attribute(2, 4, 5);
            attribute(3, 4, 9);
            gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
            ++_stats.flatDrawCalls;
        }
    }
    gl.BindVertexArray(0);
    _vertices.clear();
    _runs.clear();
}

// ---------------------------------------------------------------- warm-up

namespace {
constexpr int kWarmSide = 4;
}  // namespace

bool Renderer::WarmUp(int pieces) {
    if (!_ready || Warm()) return false;
    int samples = FrameSamples();
    if (!_warmFbo) {
        // The frame's formats and samples: a driver's code for a draw
        // depends on them, not on the size.
        _warmColor = Renderbuffer(GL_RGBA8, samples, kWarmSide, kWarmSide);
        _warmDepth = Renderbuffer(GL_DEPTH_COMPONENT24, samples, kWarmSide, kWarmSide);
        _warmFbo = Framebuffer(_warmColor, _warmDepth);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, _warmFbo);
    gl.Viewport(0, 0, kWarmSide, kWarmSide);
    if (_warmed == 0) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.DepthFunc(GL_LEQUAL);
    gl.FrontFace(GL_CW);
    for (; pieces > 0 && !Warm(); --pieces) WarmPiece(_warmed++);
    // The state a frame starts from.
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.DepthMask(GL_TRUE);
    gl.BindVertexArray(0);
    Send(_warmFbo, Warm());
    if (Warm()) FreeWarm();
    return !Warm();
}

void Renderer::Rehearse(const Engine::World& world, int width, int height) {
    if (!_ready) return;
    Render(world, width, height);
    Send(_samples > 0 ? _drawFbo : _frameFbo, true);
}

void Renderer::Send(GLuint drawnInto, bool fence) {
    // A pixel copied out first ends the drawing into the target: a driver
    // may hold a flush back until then (a browser's on Vulkan does).
    if (!_sendFbo) {
        _sendColor = Renderbuffer(GL_RGBA8, 0, 1, 1);
        _sendFbo = Framebuffer(_sendColor, 0);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, drawnInto);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, _sendFbo);
    gl.BlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fence) {
        // Commands complete in order: the new fence stands for the old one too.
        if (_sent) gl.DeleteSync(_sent);
        _sent = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    // Sent now, so that the driver works on it while the page goes on with its own.
    gl.Flush();
}

bool Renderer::Preparing() {
    if (!_ready) return false;
    if (!Warm()) return true;
    if (!_sent) return false;
    GLint status = GL_SIGNALED;
    GLsizei length = 0;
    gl.GetSynciv(_sent, GL_SYNC_STATUS, 1, &length, &status);
    if (status != GL_SIGNALED) return true;
    gl.DeleteSync(_sent);
    _sent = nullptr;
    return false;
}

void Renderer::WarmPiece(int piece) {
    auto set = [](GLenum capability, bool on) { on ? gl.Enable(capability) : gl.Disable(capability); };
    if (piece < 4) {
        // A mesh program, opaque (blending off, depth written) or see-through,
        // drawn as DrawMeshes draws: indexed, instanced, from buffers laid
        // out as a mesh's and the instances'.
        if (!_warmVao) {
            // A triangle over the target, facing the camera (clockwise, as the
            // frame's front faces are), seen through identity matrices.
            Platform::MeshVertex vertices[3] = {};
            const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
            for (int i = 0; i < 3; ++i) {
                vertices[i].position[0] = corners[i][0];
                vertices[i].position[1] = corners[i][1];
                vertices[i].normal[2] = -1;
                vertices[i].color[3] = 1;
            }
            const std::uint16_t indices[3] = {0, 1, 2};
            Instance instance{};
            const glm::mat4 identity(1.0f);
            const glm::mat3 normal(1.0f);
            std::memcpy(instance.model, glm::value_ptr(identity), sizeof instance.model);
            std::memcpy(instance.normal, glm::value_ptr(normal), sizeof instance.normal);
            instance.color[3] = 1;
            gl.GenVertexArrays(1, &_warmVao);
            gl.BindVertexArray(_warmVao);
            gl.GenBuffers(1, &_warmVbo);
            gl.BindBuffer(GL_ARRAY_BUFFER, _warmVbo);
            gl.BufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
            gl.GenBuffers(1, &_warmIbo);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _warmIbo);
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
            MeshAttributes();
            gl.GenBuffers(1, &_warmInstances);
            gl.BindBuffer(GL_ARRAY_BUFFER, _warmInstances);
            gl.BufferData(GL_ARRAY_BUFFER, sizeof instance, &instance, GL_STATIC_DRAW);
            InstanceAttributes(0);
        }
        bool seeThrough = piece >= 2;
        MeshProgram& p = piece % 2 ? _bend : _plain;
        gl.Enable(GL_DEPTH_TEST);
        gl.Enable(GL_CULL_FACE);
        set(GL_BLEND, seeThrough);
        gl.DepthMask(seeThrough ? GL_FALSE : GL_TRUE);
        gl.UseProgram(p.program);
        gl.UniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
        const float fogRange[2] = {0, 1};
        gl.Uniform2fv(p.fogRange, 1, fogRange);
        gl.BindVertexArray(_warmVao);
        gl.DrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr, 1);
        return;
    }
    // A flat shape: the sky among the meshes (depth tested, not written, not
    // blended), the particles (depth tested and blended), or a shape of the
    // interface (blended, no depth).
    auto kind = piece == 4   ? Engine::ShapeKind::Rect
                : piece == 5 ? Engine::ShapeKind::SoftDisc
                             : static_cast<Engine::ShapeKind>(piece - 6);
    gl.Disable(GL_CULL_FACE);
    set(GL_DEPTH_TEST, piece < 6);
    set(GL_BLEND, piece != 4);
    gl.DepthMask(piece < 6 ? GL_FALSE : GL_TRUE);
    if (kind == Engine::ShapeKind::Sprite) {
        if (!_warmSprites) {
            // A texture as a sprite atlas is made (SpriteTexture).
            const std::uint8_t pixel[4] = {0, 0, 0, 0};
            gl.GenTextures(1, &_warmSprites);
            gl.BindTexture(GL_TEXTURE_2D, _warmSprites);
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        _batchSprites = _warmSprites;
    }
    // A transparent quad over the whole target (the projection is the identity).
    Quad(-1, -1, 1, 1, 0, 0, 1, 1, Platform::Color{0, 0, 0, 0}, kind, 1.0f, 0.0f);
    if (kind == Engine::ShapeKind::Sprite)
        for (std::size_t i = _vertices.size() - 4; i < _vertices.size(); ++i) {
            _vertices[i].w = 0;
            _vertices[i].h = 1;
        }
    Flush(glm::mat4(1.0f));
    _batchSprites = 0;
}

void Renderer::FreeWarm() {
    gl.DeleteFramebuffers(1, &_warmFbo);
    gl.DeleteRenderbuffers(1, &_warmColor);
    gl.DeleteRenderbuffers(1, &_warmDepth);
    gl.DeleteVertexArrays(1, &_warmVao);
    gl.DeleteBuffers(1, &_warmVbo);
    gl.DeleteBuffers(1, &_warmIbo);
    gl.DeleteBuffers(1, &_warmInstances);
    gl.DeleteTextures(1, &_warmSprites);
    _warmFbo = _warmColor = _warmDepth = _warmVao = _warmVbo = _warmIbo = _warmInstances = _warmSprites = 0;
}

void Renderer::Resolve() {
    if (_resolved || !_drawFbo) return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _drawFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, _frameFbo);
    gl.BlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    _resolved = true;
}

void Renderer::Present(int windowWidth, int windowHeight) {
    if (!_frameFbo) return;
    bool same = windowWidth == _width && windowHeight == _height;
    // The one full-screen copy of a frame: a multisampled frame resolves
    // straight into the window when the sizes match (a resolving copy cannot
    // scale). A window whose pixel format differs from the frame's (one
    // without alpha) refuses that copy: found at the first frame, after
    // which the frame is resolved first and copied, two copies a frame.
    if (!same || !_directResolve) Resolve();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _resolved ? _frameFbo : _drawFbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, windowWidth, windowHeight);
    if (!same) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    bool checking = !_resolved && !_directResolveChecked;
    if (checking)
        while (gl.GetError() != GL_NO_ERROR) {}
    gl.BlitFramebuffer(0, 0, _width, _height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                       same ? GL_NEAREST : GL_LINEAR);
    if (checking) {
        _directResolveChecked = true;
        if (gl.GetError() != GL_NO_ERROR) {
            _directResolve = false;
            Platform::Log::Info(
                "the window's pixels are not laid out as the frame's: each multisampled frame is "
                "resolved, then copied into it");
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            Present(windowWidth, windowHeight);
            return;
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::ReadPixels(std::vector<std::uint8_t>& rgba) {
    auto row = static_cast<std::size_t>(_width) * 4;
    rgba.resize(row * static_cast<std::size_t>(_height));
    if (!_frameFbo) return;
    Resolve();
    _readback.resize(rgba.size());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, _frameFbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, _readback.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's first row is the bottom one.
    for (int y = 0; y < _height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                    &_readback[static_cast<std::size_t>(_height - 1 - y) * row], row);
}

}  // namespace GlRender
