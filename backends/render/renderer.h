#pragma once
// Draws the engine's render list (engine/render_list.h) with OpenGL ES 3.0
// alone, so that a desktop window, an offscreen context and a WebGL2 page
// share it. It knows meshes, shaders, materials' named properties and flat
// shapes, and nothing of the game:
//   - the list's camera gives the view, clip planes, the background colour
//     the frame is cleared with, and the fog;
//   - each mesh draws with one directional light in its colour; a "bend"
//     material's vertex shader moves every vertex along "_Direction" (down
//     when unset) by "_Power" x d^2, d being its distance from "_Center"
//     across that direction less "_Offset" (never below 0), so a track
//     curves away like the top of a small planet. Uniforms named with a
//     leading "_" take the material's property of that name (0 when unset);
//   - particles draw as soft discs, the user interface as flat shapes and
//     text in its screen rectangles, in the list's order.
// A frame is drawn into the renderer's own RGBA8 framebuffer, multisampled
// when multisampling is on; Present copies it to the window in one blit
// (resolving it on the way), ReadPixels resolves it for a test. Frames drawn
// this way are the same byte for byte on a software rasteriser. Once the
// buffers have grown to a scene's needs, drawing a frame allocates nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/render/font.h"
#include "backends/render/gl_functions.h"
#include "backends/render/shaders.h"
#include "engine/render_list.h"
#include "platform/math.h"
#include "platform/rendering.h"

namespace Engine {
class World;
}

namespace GlRender {

struct FrameStats {
    int meshes = 0;         // meshes drawn
    int drawCalls = 0;      // draw calls for them: one a run of one mesh in one material and detail
    int coarse = 0;         // meshes drawn small enough to take their coarse triangles
    int culled = 0;         // meshes left out, wholly outside the view
    int particles = 0;      // particle quads
    int uiQuads = 0;        // images and glyphs of canvases and labels
    int flatDrawCalls = 0;  // for the sky, the particles and the interface: one a run of one shape
    bool camera = false;
};

// Multisampling: kAutomatic picks 4 samples where a GPU draws and none on a
// software rasteriser (Mesa's llvmpipe or softpipe, SwiftShader), where 4
// samples make a frame some three times slower. The environment variable
// TP_MSAA (a sample count, 0 for none) overrides the automatic choice.
inline constexpr int kAutomatic = -1;

// A mesh's triangles with its vertices gathered on a grid of cubic cells
// (each cell's vertices stand for the one nearest their mean place) and the
// triangles that shrink to a line or a point left out: the same mesh in
// fewer triangles for drawing it a few pixels across. Empty when the mesh
// has no extent or an index past its vertices.
std::vector<std::uint16_t> CoarseIndices(const std::vector<Platform::MeshVertex>& vertices,
                                         const std::vector<std::uint16_t>& indices);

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
    // Init in two halves: Start sends the programs to be compiled and linked
    // and sets up the rest; Finish takes the programs, false with a message
    // when one failed. Between them the caller may do other work while the
    // driver (a browser's GPU process) links, and nothing waits for it.
    void Start(const std::string& fontPath);
    bool Finish(std::string& error);
    // Frees the GL objects; the context must still be current.
    void Release();

    // Samples per pixel: kAutomatic, 0 (off) or a count (clamped to what
    // the context offers). Takes effect at the next frame.
    void SetMultisampling(int samples);
    // The choice kAutomatic made on this context.
    bool SoftwareRasteriser() const { return _software; }

    // Builds the world's render list and draws it into the frame buffer,
    // sized width x height real pixels. The user interface counts the
    // world's screen pixels (the game's reference screen), stretched over
    // the whole frame buffer; a world screen of the same shape keeps it
    // undistorted.
    void Render(const Engine::World& world, int width, int height);
    // Draws a list built elsewhere.
    void Draw(const Engine::RenderList& list, int width, int height);
    const Engine::RenderList& List() const { return _list; }
    // Copies the last frame into the bound context's default framebuffer.
    void Present(int windowWidth, int windowHeight);
    // The last frame as RGBA bytes, top row first.
    void ReadPixels(std::vector<std::uint8_t>& rgba);

    // Draws each program once in each state a frame draws it in, at most
    // `pieces` of them a call, into a target of a few pixels of its own with
    // the frame's formats (nothing of it shows), then flushes; true while
    // some are left. A software rasteriser (a browser's GPU process without
    // a GPU) turns a program and its state into code at the first draw that
    // uses them: without this, a level's first picture waits for all of that
    // at once. A host calls it in the frames before the level, where the
    // driver does it beside the page's own work.
    bool WarmUp(int pieces);
    // Draws the world's picture into the frame buffer as Render does, without
    // showing it, and sends it to the driver at once: the first picture of a
    // new scene, drawn so out of sight, has the driver prepare what it needs
    // (its programs in its states, its meshes and textures) while the page
    // goes on; shown a frame or more later, it waits for nothing.
    void Rehearse(const Engine::World& world, int width, int height);
    // Whether the driver is still on the warm-up or a rehearsed picture
    // (pieces left to send, or sent and not yet done); asks without waiting.
    // A host may hold the next picture back meanwhile.
    bool Preparing();

    // Where the glyphs of a text of the list are drawn, in the game's screen
    // pixels: a line wider than its rectangle draws smaller, to fit it.
    // Empty (min above max) when nothing is drawn.
    Platform::ScreenRect TextBounds(const Engine::UiDraw& item) const;

    int Width() const { return _width; }
    int Height() const { return _height; }
    int Samples() const { return _samples; }
    const FrameStats& Stats() const { return _stats; }

private:
    struct MeshGpu {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        float radius = 0;  // of the bounding sphere about the origin
        // The same vertices in fewer triangles, for the mesh drawn a few
        // pixels across (0 when the mesh is too simple to gain by it).
        GLuint coarseVao = 0, coarseIbo = 0;
        GLsizei coarseCount = 0;
    };
    struct Vertex {
        float x, y, z, u, v, r, g, b, a, kind, w, h, fill;
    };
    // A uniform the material's properties feed ("_Center"), by name.
    struct MaterialUniform {
        std::string name;
        GLint location;
        GLenum type;
    };
    struct MeshProgram {
        GLuint program = 0;
        GLint viewProj, light, eye, fog, fogRange, unlit;
        std::vector<MaterialUniform> material;
        std::vector<glm::vec4> values;  // the current material's, per uniform
    };

    bool BuildProgram(MeshProgram& p, PendingProgram& pending, std::string& error);
    // Releases the programs started and not finished.
    void DropPending();
    // The samples the frame targets take: what was asked for, within the context's reach.
    int FrameSamples() const;
    void EnsureTargets(int width, int height);
    void WarmPiece(int piece);
    // Ends the drawing into the frame buffer given, flushes, and with fence
    // set leaves a fence behind for Preparing.
    void Send(GLuint drawnInto, bool fence);
    void FreeWarm();
    void FreeTargets();
    // Makes the single-sampled frame hold the last frame drawn.
    void Resolve();
    // The mesh's buffers, made at its first draw.
    const MeshGpu& Gpu(const Engine::MeshDraw& item);
    // One mesh drawn in its place: model matrix, normal matrix, colour.
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
    };
    // A run of list items drawn at once: one mesh in one material.
    struct Batch {
        MeshProgram* program;
        const Platform::Material* material;
        std::uint32_t mesh;  // its number, into _meshGpu
        bool unlit, transparent, coarse;
        std::size_t first, count;  // in _instances
    };
    void DrawMeshes(const Engine::RenderList& list, const glm::mat4& viewProj);
    // The instance's attributes from the bound buffer, the first at byte `base`.
    static void InstanceAttributes(std::size_t base);
    void UseMaterial(MeshProgram& p, const Platform::Material* material);
    // The sky behind the meshes: a gradient from the top of the picture down
    // to the horizon, rather than one flat colour. Drawn where no opaque mesh
    // is (called among the meshes, with the depth test on).
    void SkyGradient(const Engine::CameraView& view, const glm::mat4& viewProj, const Engine::RenderList& list);
    void AddParticles(const Engine::ParticleDraw& system, double time, glm::vec3 right, glm::vec3 up);
    void AddUi(const Engine::UiDraw& item);
    // The sprite's texture, made at its first draw.
    GLuint SpriteTexture(const Engine::UiDraw& item);
    void AddText(std::string_view text, Platform::Vector2 min, Platform::Vector2 max, float pixelSize,
                 Platform::Color color, int horizontal, int vertical);
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Platform::Color c,
              Engine::ShapeKind kind, float fill = 1.0f, float z = 0.0f);
    // Starts a run of quads of this shape (and the sprites' texture), unless
    // the last run is one; the caller adds its vertices.
    void Run(Engine::ShapeKind kind);
    void Flush(const glm::mat4& proj);

    bool _ready = false;
    bool _software = false;
    int _wantSamples = kAutomatic;
    int _maxSamples = 0;
    int _envSamples = -1;  // TP_MSAA, -1 when unset
    // Plain (lit and unlit) and bending mesh programs.
    MeshProgram _plain, _bend;
    // The flat quads' programs, one a shape.
    struct FlatProgram {
        GLuint program = 0;
        GLint proj = -1;
    };
    std::array<FlatProgram, static_cast<std::size_t>(Engine::ShapeKind::Count)> _flat{};
    // The programs between Start and Finish: the two mesh programs, then the flat ones.
    std::array<PendingProgram, 2 + static_cast<std::size_t>(Engine::ShapeKind::Count)> _pending{};
    // Quads gathered in a row of one shape and sprites' texture, drawn at once.
    struct FlatRun {
        Engine::ShapeKind kind;
        GLuint sprites;
        std::size_t first, count;  // vertices in _vertices
    };
    std::vector<FlatRun> _runs;
    // By the list's mesh and texture numbers.
    std::vector<MeshGpu> _meshGpu;
    std::vector<GLuint> _textures;
    GLuint _batchSprites = 0;  // the sprites' texture of the quads gathered
    GLuint _quadVao = 0, _quadVbo = 0, _quadIbo = 0;
    std::size_t _quadCapacity = 0;  // vertices the quad buffer holds
    GLuint _atlasTexture = 0;
    Font _font;

    // Frame targets: drawn into _drawFbo when multisampled (and resolved
    // into _frameFbo only when read back or scaled), else straight into
    // _frameFbo.
    GLuint _drawFbo = 0, _drawColor = 0, _drawDepth = 0;
    GLuint _frameFbo = 0, _frameColor = 0, _frameDepth = 0;
    int _width = 0, _height = 0, _samples = 0;
    bool _resolved = true;
    // Whether a multisampled frame can be resolved into the window directly.
    bool _directResolve = true, _directResolveChecked = false;

    Engine::RenderList _list;
    glm::vec3 _eye{0};
    // Pixels a unit of the world spans at a unit's depth in front of the eye.
    float _pixelsPerUnit = 0;
    std::vector<Instance> _instances;
    std::vector<Batch> _batches;
    GLuint _instanceVbo = 0;
    std::size_t _instanceCapacity = 0;
    std::vector<Vertex> _vertices;
    std::vector<std::uint8_t> _readback;
    FrameStats _stats;

    // The warm-up's pieces: the mesh programs opaque and see-through, the
    // sky among the meshes, the particles, then every shape as the
    // interface draws it.
    static constexpr int kWarmPieces = 6 + static_cast<int>(Engine::ShapeKind::Count);
    int _warmed = 0;
    bool Warm() const { return _warmed >= kWarmPieces; }
    GLsync _sent = nullptr;  // the fence after the last piece or rehearsal
    GLuint _warmFbo = 0, _warmColor = 0, _warmDepth = 0;
    GLuint _sendFbo = 0, _sendColor = 0;  // a pixel's target that ends a drawing
    GLuint _warmVao = 0, _warmVbo = 0, _warmIbo = 0, _warmInstances = 0, _warmSprites = 0;
};

}  // namespace GlRender
