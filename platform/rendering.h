#pragma once
// What the renderer draws, held as data: particle systems, cameras, canvases.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"
#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Engine {
class RenderList;
}

namespace Platform {

class BulgeModifier;
class Graphic;
class Material;

// A particle emitter. Play and Stop act on this system and, by default, on the
// systems of its descendants. A looping system emits until stopped; one that
// does not loop (the default) stops by itself `duration` scaled seconds after
// Play: a burst, so that no effect runs on after its moment unless authored to.
class ParticleSystem : public Component {
public:
    void Play(bool withChildren = true);
    // Stops emitting; particles already out live out their lifetime.
    void Stop(bool withChildren = true);
    bool IsPlaying() const { return _playing; }
    bool IsEmitting() const { return _playing; }
    // Scaled seconds since the last Play.
    float PlayedFor() const { return _playedFor; }
    // Each new particle's start size is drawn between min and max.
    void SetStartSize(float min, float max) {
        startSizeMin = min;
        startSizeMax = max;
    }

    // Authored look.
    bool playOnAwake = false;
    float startSizeMin = 0.1f;
    float startSizeMax = 0.1f;
    float startLifetime = 1.0f;
    float startSpeed = 1.0f;
    float emissionRate = 10.0f;
    Color startColor{};
    bool loop = false;
    float duration = 1.0f;
    // A bent material ("bend" shader) whose bend the emitter follows: it is
    // drawn where that material would draw its position, so sparks of a saw
    // on the bent track fly from the saw, not from the sky above it.
    Ref<Material> bendWith;

    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    // The same number for an emitter in the same place of the same scene, run
    // after run (from its object's path): what its particles are drawn from.
    std::uint32_t Seed() const { return _seed; }

    template <class B>
    static void Describe(B& c) {
        c.template Field<&ParticleSystem::playOnAwake>("playOnAwake");
        c.template Field<&ParticleSystem::startSizeMin>("startSizeMin");
        c.template Field<&ParticleSystem::startSizeMax>("startSizeMax");
        // Rate x lifetime is how many particles are alive: kept to what a
        // frame can draw, and to what the renderer's integer counts hold.
        c.template Field<&ParticleSystem::startLifetime>("startLifetime").Range(0, 100);
        c.template Field<&ParticleSystem::startSpeed>("startSpeed");
        c.template Field<&ParticleSystem::emissionRate>("emissionRate").Range(0, 1000);
        c.template Field<&ParticleSystem::startColor>("startColor");
        c.template Field<&ParticleSystem::loop>("loop");
        c.template Field<&ParticleSystem::duration>("duration");
        c.template Field<&ParticleSystem::bendWith>("bendWith");
    }

private:
    bool _playing = false;
    float _playedFor = 0;
    std::uint32_t _seed = 0;
};

// The view the frame is drawn from: the first one that is active and
// enabled. Fog blends what lies between fogStart and fogEnd from the eye
// towards the background colour, up to fogAmount (0: no fog).
//
// fieldOfView is vertical. On a screen narrower than holdWidthBelowAspect
// (width / height; 0: never) the view keeps the width it has at that aspect
// instead, and grows taller: extraHeightBelow is the share of that growth
// added below (1: the top edge stays put, 0.5: both edges move alike), so
// a tall phone sees as far to the sides as the shape it was framed for.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;
    float holdWidthBelowAspect = 0;
    float extraHeightBelow = 0.5f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color backgroundColor{0.2f, 0.3f, 0.5f, 1};
    float fogStart = 0;
    float fogEnd = 0;
    float fogAmount = 0;

    void OnEnable() override;
    void OnDisable() override;

    template <class B>
    static void Describe(B& c) {
        c.template Field<&Camera::fieldOfView>("fieldOfView");
        c.template Field<&Camera::holdWidthBelowAspect>("holdWidthBelowAspect").Range(0, 10);
        c.template Field<&Camera::extraHeightBelow>("extraHeightBelow").Range(0, 1);
        c.template Field<&Camera::nearClip>("nearClip");
        c.template Field<&Camera::farClip>("farClip");
        c.template Field<&Camera::backgroundColor>("backgroundColor");
        c.template Field<&Camera::fogStart>("fogStart");
        c.template Field<&Camera::fogEnd>("fogEnd");
        c.template Field<&Camera::fogAmount>("fogAmount");
    }
};

// An image of the content (a .png file), loaded once and shared: its pixels
// as RGBA bytes, top row first.
class Texture final : public Asset {
public:
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t>& Pixels() const { return _pixels; }
    void Assign(int width, int height, std::vector<std::uint8_t> rgba) {
        _width = width;
        _height = height;
        _pixels = std::move(rgba);
    }

    static void Describe(ClassBuilder<Texture>&) {}

private:
    int _width = 0, _height = 0;
    std::vector<std::uint8_t> _pixels;

    // A number given at the texture's first draw, by which a renderer keeps
    // what it made of it.
    friend class Engine::RenderList;
    mutable std::uint32_t _renderNumber = 0;
};

// One picture of an atlas: where it lies in the texture, in the texture's
// 0..1 coordinates (min the top-left corner).
struct SpriteFrame {
    static constexpr const char* kRecordName = "SpriteFrame";
    std::string name;
    Vector2 min{0, 0};
    Vector2 max{1, 1};

    static void Describe(ClassBuilder<SpriteFrame>& c) {
        c.Field<&SpriteFrame::name>("name");
        c.Field<&SpriteFrame::min>("min");
        c.Field<&SpriteFrame::max>("max");
    }
};

// Named pictures in one texture. The texture holds signed distance fields:
// red the picture's outline (0.5 on the edge, more inside), green an inner
// line drawn darker; so a picture stays crisp at any size.
class SpriteAtlas final : public Asset {
public:
    Ref<Texture> texture;
    std::vector<SpriteFrame> sprites;

    // The frame of that name, or null.
    const SpriteFrame* Find(std::string_view name) const {
        for (const SpriteFrame& f : sprites)
            if (f.name == name) return &f;
        return nullptr;
    }

    static void Describe(ClassBuilder<SpriteAtlas>& c) {
        c.Field<&SpriteAtlas::texture>("texture");
        c.Field<&SpriteAtlas::sprites>("sprites");
    }
};

// A user-interface canvas; screen-space unless a world camera is set. Its
// layout is authored for a reference size and scaled to the safe area's
// width, or with fitInside to fit inside the safe area (by the height too,
// where that is the smaller scale).
// Its images find their sprites (other than the built-in shapes) in
// `sprites`.
class Canvas : public Component {
public:
    Ref<Camera> worldCamera;
    Ref<SpriteAtlas> sprites;
    float referenceWidth = 1080;
    float referenceHeight = 1920;
    bool fitInside = false;
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;

    void OnEnable() override;
    void OnDisable() override;

    template <class B>
    static void Describe(B& c) {
        c.template Field<&Canvas::worldCamera>("worldCamera");
        c.template Field<&Canvas::referenceWidth>("referenceWidth").Range(1, 100000);
        c.template Field<&Canvas::referenceHeight>("referenceHeight").Range(1, 100000);
        c.template Field<&Canvas::fitInside>("fitInside");
        c.template Field<&Canvas::sortingOrder>("sortingOrder");
        c.template Field<&Canvas::sprites>("sprites");
    }
};

// The shaders a material may name.
inline constexpr const char* kShaderNames[] = {"lit", "unlit", "bend", "bend-unlit"};

// A shared material asset: main colour plus named vector and float
// properties. Changing it shows on everything that uses it. `shader` is one
// of kShaderNames (docs/content.md); the bend shaders ("bend", lit, and
// "bend-unlit") read the properties "_Center", "_Direction", "_Power" and
// "_Offset".
class Material final : public Asset {
public:
    std::string shader = "lit";
    Color color{};

    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    // A property's place among this material's properties, for a caller that
    // writes the same property every frame: found by name once, then written
    // without a search. Properties are only ever added, never removed or
    // moved, so a place stays good for the material that gave it.
    struct PropertyId {
        std::uint32_t index = ~0u;
    };
    // Setting by name gives the property's place (a new name is added last).
    PropertyId SetVector(std::string_view name, Vector4 value);
    void SetVector(PropertyId id, Vector4 value) { _properties[id.index].value = value; }
    Vector4 GetVector(std::string_view name) const;
    PropertyId SetFloat(std::string_view name, float value);
    void SetFloat(PropertyId id, float value) { SetVector(id, Vector4(value, 0, 0, 0)); }
    float GetFloat(std::string_view name) const;
    bool HasProperty(std::string_view name) const;
    // The properties set so far, in the order they were first set (a float
    // is a vector with its value in x).
    std::size_t PropertyCount() const { return _properties.size(); }
    std::string_view PropertyName(std::size_t i) const { return _properties[i].name; }
    Vector4 PropertyValue(std::size_t i) const { return _properties[i].value; }

    static void Describe(ClassBuilder<Material>& c) {
        c.Field<&Material::shader>("shader").OneOf(kShaderNames);
        c.Field<&Material::color>("color");
    }

private:
    struct Property {
        std::string name;
        Vector4 value;
    };
    Property* Find(std::string_view name);
    const Property* Find(std::string_view name) const;
    std::vector<Property> _properties;
    // Where Find looks first: after the property it found last.
    mutable std::size_t _next = 0;

    // The render list's per-material cache: the shader name as last
    // resolved (resolved again when `shader` changes), and a number for
    // sorting, given at the material's first draw.
    friend class Engine::RenderList;
    mutable std::string _resolvedShader;
    mutable std::uint8_t _shaderKind = 0;
    mutable std::uint32_t _renderNumber = 0;
};

// One vertex of a mesh: position and normal in the mesh's own space, two
// UV sets, and a colour that multiplies the material's.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
    float uv2[2];
    float color[4];
};

// A mesh asset, loaded from a glTF 2.0 file of the content (a .gltf with
// its buffers, or a .glb) and shared by every renderer that names it: its
// primitives and nodes flattened into one list of triangles, each
// material's base colour folded into the vertices' colours.
class Mesh final : public Asset {
public:
    const std::vector<MeshVertex>& Vertices() const { return _vertices; }
    const std::vector<std::uint16_t>& Indices() const { return _indices; }
    // Of the bounding sphere about the mesh's origin.
    float Radius() const { return _radius; }
    void Assign(std::vector<MeshVertex> vertices, std::vector<std::uint16_t> indices);

    static void Describe(ClassBuilder<Mesh>&) {}

private:
    std::vector<MeshVertex> _vertices;
    std::vector<std::uint16_t> _indices;
    float _radius = 0;

    // A number given at the mesh's first draw, by which a renderer keeps
    // what it made of the mesh.
    friend class Engine::RenderList;
    mutable std::uint32_t _renderNumber = 0;
};

// Draws a mesh asset (a glTF file's path, "meshes/cube.gltf") with a
// material, tinted by `tint` (animation clips set it). Without a mesh it
// draws nothing. A BulgeModifier on the same object is looked up when the
// renderer becomes enabled.
class MeshRenderer final : public Component {
public:
    Ref<Mesh> mesh;
    Ref<Material> material;
    Color tint{1, 1, 1, 1};

    Material* SharedMaterial() const { return material.Get(); }
    void SetSharedMaterial(Material* m) { material.Reset(m); }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(ClassBuilder<MeshRenderer>& c) {
        c.Field<&MeshRenderer::mesh>("mesh");
        c.Field<&MeshRenderer::material>("material");
    }

private:
    friend class Engine::RenderList;
    std::uint32_t _sequence = 0;
    // Components leave only with their object, so this stays valid while the
    // renderer is.
    const BulgeModifier* _bulge = nullptr;
};

// An animation state machine's parameters, driven by name, and the clips
// its controller (an AnimatorController asset, platform/animation.h) binds
// to them, applied in the Animator's LateUpdate so that they show the
// parameters as the frame's updates left them. A trigger bound to a clip is
// consumed when the clip starts; one bound to none stays set until reset.
// Without a controller the Animator only keeps its parameters.
class Animator final : public Component {
public:
    Ref<AnimatorController> controller;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // How often a trigger was set since the scene loaded.
    int TriggerCount(std::string_view name) const;

    void LateUpdate() override;

    static void Describe(ClassBuilder<Animator>& c) { c.Field<&Animator::controller>("controller"); }

private:
    struct Parameter {
        std::string name;
        float value = 0;
        bool trigger = false;
        int triggerCount = 0;
    };
    // What a curve animates, found once per controller.
    struct Bound {
        Ref<GameObject> object;
        MeshRenderer* renderer = nullptr;
        Graphic* graphic = nullptr;
    };
    struct Played {
        float time = 0;
        bool playing = false;
    };
    Parameter& At(std::string_view name);
    const Parameter* Find(std::string_view name) const;
    void Bind();
    void Apply(const AnimationClip& clip, float time, std::size_t& bound);
    std::vector<Parameter> _parameters;
    const AnimatorController* _boundTo = nullptr;
    std::vector<Bound> _bound;    // per curve: the float clips' in order, then the trigger clips'
    std::vector<Played> _played;  // per trigger clip
};

}  // namespace Platform
