#pragma once
// What a frame shows, as plain data: the engine builds this list once per
// rendered frame from the loaded scene, and a renderer draws it without
// knowing any component, object or game. Names that content writes (meshes,
// shaders, sprites) are resolved to the kinds below when the content loads,
// so building the list compares no strings and, once warm, allocates nothing.
//
// Meshes come from the MeshRenderers that are active and enabled (they enter
// and leave a registry in OnEnable/OnDisable, so no scene walk is needed).
// Opaque ones are ordered by their sort key (shader, material, mesh, then the
// order they were enabled in, which keeps the order the same run after run);
// see-through ones (colour alpha below 1) far to near from the camera.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/world.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace Platform {
class Camera;
class Canvas;
class Material;
class Mesh;
class MeshRenderer;
class Texture;
class ParticleSystem;
}  // namespace Platform

namespace Engine {

class World;

// A small, well-mixed 32-bit hash: what the list's per-object seeds and the
// renderer's per-particle randomness are made of.
std::uint32_t MixHash(std::uint32_t x);

// The shading a Material's "shader" names: "lit", "unlit", "bend" (lit, with
// every vertex bent around the material's "_Center"; docs/content.md) and
// "bend-unlit".
enum class ShaderKind : std::uint8_t { Lit, Unlit, Bend, BendUnlit, Count };
inline bool Bends(ShaderKind k) { return k == ShaderKind::Bend || k == ShaderKind::BendUnlit; }
inline bool Unlit(ShaderKind k) { return k == ShaderKind::Unlit || k == ShaderKind::BendUnlit; }
// An unknown name is lit.
ShaderKind ShaderKindFromName(std::string_view name);

// The flat shapes of images and particles, drawn by the renderer's shape
// shader. Rect is a plain rectangle, Round one with rounded corners, Circle
// a disc; Sprite a picture of an atlas; Glyph a letter of the font atlas;
// SoftDisc the particles' round blur.
enum class ShapeKind : std::uint8_t { Rect, Round, Circle, Sprite, Glyph, SoftDisc, Count };
// An Image's sprite name: "rect", "round", "circle" (an empty name is a
// rectangle); any other name is a sprite.
ShapeKind ShapeKindFromName(std::string_view name);
// The kinds with the names a shader can use for them ("Rect", "SoftDisc"):
// the renderer writes them into its shader, so both sides share one table.
std::string_view ShapeKindName(ShapeKind kind);

struct Fog {
    Platform::Color color{};
    float start = 0, end = 0;  // distance from the eye where it begins and is full
    float amount = 0;          // 0 no fog .. 1 full colour at `end`
};

struct CameraView {
    bool present = false;
    Platform::Vector3 position{0, 0, 0};
    Platform::Quaternion rotation{1, 0, 0, 0};
    float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
    float holdWidthBelowAspect = 0, extraHeightBelow = 0.5f;  // Platform::Camera
    // With no camera (the boot scene's first frames) the game's blue, the
    // page's and the icon's, rather than black.
    Platform::Color background{0.106f, 0.2f, 0.314f, 1};
    Fog fog;
};

// The view's projection onto a picture of the given aspect (width / height),
// GL's clip space: the camera's vertical field of view, or on a picture
// narrower than holdWidthBelowAspect the width held and the height grown
// (Platform::Camera).
glm::mat4 Projection(const CameraView& view, float aspect);
// The world-to-camera matrix (the scene is left-handed, GL looks down -z).
glm::mat4 ViewMatrix(const CameraView& view);
// Where a bent material draws a world point: moved along "_Direction" (down
// when none) by "_Power" times the square of its distance across it from
// "_Center", beyond "_Offset" (the bend shaders of docs/content.md).
Platform::Vector3 Bent(Platform::Vector3 point, const Platform::Material& material);

struct MeshDraw {
    glm::mat4 world{1};
    // Deformation in the object's own space before `world`: a scale per axis
    // (1, 1, 1 when nothing deforms the mesh).
    Platform::Vector3 deform{1, 1, 1};
    // The material's colour times the renderer's tint.
    Platform::Color color{1, 0, 1, 1};
    // Its named vector and float properties (Material::Property*); null
    // when the renderer has no material (drawn magenta).
    const Platform::Material* material = nullptr;
    // Never null: a renderer without a mesh is left out of the list.
    const Platform::Mesh* mesh = nullptr;
    // The mesh's number for the renderer's caches, 1 and up, given once per
    // mesh for the run (so a renderer never mistakes one mesh for another).
    std::uint32_t meshNumber = 0;
    ShaderKind shader = ShaderKind::Lit;
    bool transparent = false;
    std::uint64_t sortKey = 0;
};

// A particle emitter that plays: the renderer draws its particles as a
// function of the time alone.
struct ParticleDraw {
    Platform::Vector3 origin{0, 0, 0};
    Platform::Vector3 forward{0, 0, 1};
    float emissionRate = 0, lifetime = 0, speed = 0, sizeMin = 0, sizeMax = 0;
    Platform::Color color{};
    std::uint32_t seed = 0;  // the same for the same emitter, run after run
    ShapeKind shape = ShapeKind::SoftDisc;
};

// One user-interface element in screen pixels (origin bottom-left), in
// drawing order: canvases by sortingOrder, hierarchy order within one; then
// the frame's immediate-mode labels.
struct UiDraw {
    Platform::ScreenRect rect;
    Platform::Color color{};
    ShapeKind shape = ShapeKind::Rect;  // Glyph: a line of text
    float fill = 1;                     // shapes: the part shown from the left
    // Sprite: the atlas's texture (never null) with its number for the
    // renderer's caches, and the picture's corners in it (min top-left).
    const Platform::Texture* texture = nullptr;
    std::uint32_t textureNumber = 0;
    Platform::Vector2 uvMin{0, 0}, uvMax{1, 1};
    std::string_view text;        // valid until the scene changes it
    float pixelSize = 0;          // text height in pixels
    std::uint8_t horizontal = 1;  // 0 left, 1 centre, 2 right
    std::uint8_t vertical = 1;    // 0 bottom, 1 middle, 2 top
};

class RenderList {
public:
    // Rebuilds the list from the world's current scene.
    void Build(const World& world);

    const CameraView& View() const { return _view; }
    // Opaque meshes first (by sort key), then see-through ones far to near.
    std::span<const MeshDraw> Meshes() const { return _meshes; }
    std::size_t OpaqueCount() const { return _opaque; }
    std::span<const ParticleDraw> Particles() const { return _particles; }
    std::span<const UiDraw> Ui() const { return _ui; }
    double Time() const { return _time; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    // Where the game's screen goes on the surface (engine/world.h).
    PlayArea Play() const { return _play; }

private:
    struct Walk;
    void SortOrder();
    static std::uint32_t MeshNumber(const Platform::Mesh* mesh);
    static std::uint32_t TextureNumber(const Platform::Texture* texture);

    CameraView _view;
    // The renderers in the order of their keys, as of the registry's version.
    std::vector<const Platform::MeshRenderer*> _order;
    std::uint64_t _orderVersion = ~0ull;
    std::vector<MeshDraw> _meshes;
    std::vector<MeshDraw> _transparent;
    std::size_t _opaque = 0;
    std::vector<ParticleDraw> _particles;
    std::vector<UiDraw> _ui;
    std::vector<const Platform::Canvas*> _canvases;
    double _time = 0;
    int _width = 0, _height = 0;
    PlayArea _play;
};

// The renderers, emitters, cameras and canvases of a world that are active
// and enabled, in the order they became so. Components enter and leave in
// their OnEnable and OnDisable hooks.
class RenderRegistry {
public:
    void Add(const Platform::MeshRenderer* r) {
        _renderers.push_back(r);
        Changed();
    }
    void Remove(const Platform::MeshRenderer* r) {
        Erase(_renderers, r);
        Changed();
    }
    void Add(const Platform::ParticleSystem* p) { _systems.push_back(p); }
    void Remove(const Platform::ParticleSystem* p) { Erase(_systems, p); }
    void Add(const Platform::Camera* c) { _cameras.push_back(c); }
    void Remove(const Platform::Camera* c) { Erase(_cameras, c); }
    void Add(const Platform::Canvas* c) { _canvases.push_back(c); }
    void Remove(const Platform::Canvas* c) { Erase(_canvases, c); }

    // Forgets every entry: the scene is unloading, and each component's
    // Remove then finds an empty list instead of searching a long one.
    void Clear() {
        _renderers.clear();
        _systems.clear();
        _cameras.clear();
        _canvases.clear();
        Changed();
    }

    const std::vector<const Platform::MeshRenderer*>& Renderers() const { return _renderers; }
    const std::vector<const Platform::ParticleSystem*>& Systems() const { return _systems; }
    const std::vector<const Platform::Camera*>& Cameras() const { return _cameras; }
    const std::vector<const Platform::Canvas*>& Canvases() const { return _canvases; }

    // Changes whenever a renderer comes or goes; never the same in two
    // registries, so a list built from another world's sees the change.
    std::uint64_t Version() const { return _version; }
    // Numbers renderers in the order they were enabled: the tie-break of the
    // draw order, the same run after run, unlike an address.
    std::uint32_t NextSequence();

private:
    void Changed();
    template <class T>
    static void Erase(std::vector<T>& list, T item) {
        for (std::size_t i = list.size(); i-- > 0;)
            if (list[i] == item) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    std::vector<const Platform::MeshRenderer*> _renderers;
    std::vector<const Platform::ParticleSystem*> _systems;
    std::vector<const Platform::Camera*> _cameras;
    std::vector<const Platform::Canvas*> _canvases;
    std::uint64_t _version = 0;
    std::uint32_t _sequence = 0;
};

}  // namespace Engine
