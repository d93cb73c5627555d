#pragma once
// Draws the engine's loaded scene with OpenGL ES 3.0 alone, so that a desktop
// window, an offscreen context and a WebGL2 page can share it. It reads the
// scene only through the engine's world and the platform's components:
//   - the first active, enabled Camera (depth-first) gives the view, field of
//     view, clip planes and the background colour the frame is cleared with;
//   - every active, enabled MeshRenderer draws its built-in mesh in its
//     material's colour with one directional light (a BulgeModifier on the
//     same object squeezes it);
//   - every playing ParticleSystem draws a small stream of soft discs;
//   - every active, enabled Image and Text inside an enabled Canvas draws in
//     its RectTransform's screen rectangle, canvases by sortingOrder, in
//     hierarchy order within one;
//   - then the frame's immediate-mode labels (platform/gui.h).
// A frame is drawn into its own RGBA8 framebuffer (multisampled, then
// resolved), which a window blits to the screen and a test reads back: frames
// drawn this way are the same byte for byte on a software rasteriser.
// Once the buffers have grown to a scene's needs, drawing a frame allocates
// nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/gl/font.h"
#include "backends/gl/gl_functions.h"
#include "backends/gl/meshes.h"
#include "platform/math.h"

namespace Engine {
class World;
}
namespace Platform {
class Camera;
class Canvas;
class Graphic;
class Material;
class ParticleSystem;
}  // namespace Platform

namespace GlRender {

struct FrameStats {
    int meshes = 0;     // mesh draws
    int culled = 0;     // meshes left out, wholly outside the view
    int particles = 0;  // particle quads
    int uiQuads = 0;    // images and glyphs of canvases and labels
    bool camera = false;
};

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current context whose functions are loaded (GlRender::Load).
    // Builds shaders, meshes and the font atlas; false with a message when
    // the context cannot do it. A font that cannot be loaded is not an error:
    // a warning is logged and text is left out.
    bool Init(const std::string& fontPath, std::string& error);
    // Frees the GL objects; the context must still be current.
    void Release();

    // Draws the current scene of the world into the frame buffer, sized
    // width x height real pixels. The user interface counts the world's
    // screen pixels (the game's reference screen), stretched over the whole
    // frame buffer; a world screen of the same shape keeps it undistorted.
    void Render(const Engine::World& world, int width, int height);
    // Copies the last frame into the bound context's default framebuffer.
    void Present(int windowWidth, int windowHeight);
    // The last frame as RGBA bytes, top row first.
    void ReadPixels(std::vector<std::uint8_t>& rgba);

    int Width() const { return _width; }
    int Height() const { return _height; }
    int Samples() const { return _samples; }
    const FrameStats& Stats() const { return _stats; }

private:
    struct MeshGpu {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        float radius = 0;  // of the bounding sphere about the origin
    };
    struct MeshItem {
        glm::mat4 model;
        Platform::Color color;
        BuiltinMesh mesh;
        bool unlit;
    };
    struct UiItem {
        const Platform::Graphic* graphic;
        const Platform::Canvas* canvas;
        int sortingOrder;
        int order;
    };
    struct Vertex {
        float x, y, z, u, v, r, g, b, a, kind, w, h, fill;
    };

    void EnsureTargets(int width, int height);
    void FreeTargets();
    void Gather(const Engine::World& world);
    void DrawMeshes(const glm::mat4& viewProj, const glm::vec3& eye, const Platform::Color& fog, bool transparent);
    void AddParticles(const Platform::ParticleSystem& system, double time, glm::vec3 right, glm::vec3 up);
    void AddUi(const UiItem& item);
    void AddLabels();
    void AddText(std::string_view text, Platform::Vector2 min, Platform::Vector2 max, float pixelSize, Platform::Color color,
                 int horizontal, int vertical);
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Platform::Color c,
              float kind, float fill = 1.0f, float z = 0.0f);
    void Flush(const glm::mat4& proj);

    bool _ready = false;
    GLuint _litProgram = 0, _flatProgram = 0;
    struct {
        GLint model, viewProj, normal, color, light, eye, fog, fogRange, unlit;
    } _lit{};
    struct {
        GLint proj, atlas;
    } _flat{};
    std::array<MeshGpu, static_cast<std::size_t>(BuiltinMesh::Count)> _meshes{};
    GLuint _quadVao = 0, _quadVbo = 0, _quadIbo = 0;
    std::size_t _quadCapacity = 0;  // vertices the quad buffer holds
    GLuint _atlasTexture = 0;
    Font _font;

    // Frame targets: drawn into _drawFbo (multisampled when _samples > 0),
    // resolved into _frameFbo.
    GLuint _drawFbo = 0, _drawColor = 0, _drawDepth = 0;
    GLuint _frameFbo = 0, _frameColor = 0;
    int _width = 0, _height = 0, _samples = 0;

    // Per-frame lists, reused.
    const Platform::Camera* _camera = nullptr;
    std::vector<MeshItem> _opaque, _transparent;
    std::vector<const Platform::ParticleSystem*> _systems;
    std::vector<UiItem> _ui;
    std::vector<Vertex> _vertices;
    std::vector<std::uint8_t> _readback;
    FrameStats _stats;
};

}  // namespace GlRender
