// The render list and the registry it is built from; the rendering hooks of
// the components that enter the registry.
#include "engine/render_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <typeindex>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gui.h"
#include "engine/ui_layout.h"
#include "engine/world.h"
#include "platform/mesh_deformation.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Engine {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(ShaderKind::Count)> kShaderNames = {
    "lit", "unlit", "bend", "bend-unlit"};
// The built-in shapes' names as content writes them, and the shapes' names
// for shaders.
constexpr std::array<std::string_view, 3> kSpriteNames = {"rect", "round", "circle"};
constexpr std::array<std::string_view, static_cast<std::size_t>(ShapeKind::Count)> kShapeNames = {
    "Rect", "Round", "Circle", "Sprite", "Glyph", "SoftDisc"};

// Exact, case-sensitive search: "saw" matches at index 5 of the mesh names, while "Saw" or an
// unknown name gives the fallback instead of an error. Empty entries are skipped, so an empty name
// cannot select a kind that has none.
template <class Kind, std::size_t N>
Kind FromName(const std::array<std::string_view, N>& names, std::string_view name, Kind otherwise) {
    for (std::size_t i = 0; i < N; ++i)
        if (!names[i].empty() && names[i] == name) return static_cast<Kind>(i);
    return otherwise;
}

// Looked up anew at each call, so a component must be enabled and disabled while the same world is
// current; otherwise Remove would go to another registry than Add did.
RenderRegistry& Registry() { return World::Current().GetRenderRegistry(); }

// Materials and meshes outlive worlds (the content owns them): numbered once
// per run.
std::uint32_t g_materials = 0;
std::uint32_t g_meshes = 0;
std::uint32_t g_textures = 0;

// The same for an object of the same place in the same scene, run after
// run: its name and its index among its siblings, up to the root.
std::uint32_t PlaceSeed(const Platform::GameObject& object) {
    // Walks from the object up to the root. The cast to unsigned char keeps the hash the same
    // whether plain char is signed or not.
    std::uint32_t h = 0x811C9DC5U;
    for (const Platform::GameObject* o = &object; o; o = o->Parent()) {
        for (char ch : o->Name()) h = (h ^ static_cast<unsigned char>(ch)) * 0x01000193U;
        std::uint32_t index = 0;
        if (const Platform::GameObject* parent = o->Parent())
            while (index < parent->ChildCount() && parent->Child(index) != o) ++index;
        // The index tells siblings of one name apart, and a root counts as 0. Mixing at each level
        // spreads a small difference, such as index 0 against 1, over the bits before the parent's
        // name is added.
        h = MixHash(h ^ index);
    }
    return h;
}

// Alpha is multiplied too, so a tint can make an opaque material see-through.
Platform::Color Times(Platform::Color a, Platform::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The classes the interface walk looks for, compared by their registered
// class instead of a cast per component.
struct UiClasses {
    // These lookups run when the struct is made, once per Build, and not for each component.
    const Platform::ClassInfo* canvas = Platform::FindClass(std::type_index(typeid(Platform::Canvas)));
    const Platform::ClassInfo* rect = Platform::FindClass(std::type_index(typeid(Platform::RectTransform)));
    const Platform::ClassInfo* image = Platform::FindClass(std::type_index(typeid(Platform::Image)));
    const Platform::ClassInfo* text = Platform::FindClass(std::type_index(typeid(Platform::Text)));
};

// With a registered class the match is exact, so a class derived from T is not taken for T; the
// equal class pointer is what makes the static_cast valid. Only a component without one pays for
// the dynamic_cast.
template <class T>
const T* As(const Platform::Component* c, const Platform::ClassInfo* cls) {
    if (c->Class()) return c->Class() == cls ? static_cast<const T*>(c) : nullptr;
    return dynamic_cast<const T*>(c);
}

}  // namespace

ShaderKind ShaderKindFromName(std::string_view name) { return FromName(kShaderNames, name, ShaderKind::Lit); }
ShapeKind ShapeKindFromName(std::string_view name) {
    return name.empty() ? ShapeKind::Rect : FromName(kSpriteNames, name, ShapeKind::Sprite);
}
std::string_view ShapeKindName(ShapeKind kind) { return kShapeNames[static_cast<std::size_t>(kind)]; }

std::uint32_t RenderRegistry::NextSequence() { return ++_sequence; }

void RenderRegistry::Changed() {
    // One count for all registries: a render list compares only the number, so a new world's
    // registry must not repeat one given to an earlier world, or the list would keep that world's
    // renderers. The count is a plain integer, so calls must not overlap between threads.
    static std::uint64_t versions = 0;
    _version = ++versions;
}

// ---------------------------------------------------------------- building

namespace {

// Opaque draws: shader, then material, then mesh, so that state changes are
// few and draws of one mesh in one material come together (the renderer
// draws such a run at once); the renderer's sequence number breaks ties the
// same way every run.
std::uint64_t OpaqueKey(ShaderKind shader, std::uint32_t material, std::uint32_t mesh, std::uint32_t sequence) {
    return (static_cast<std::uint64_t>(shader) << 56) | (static_cast<std::uint64_t>(material & 0xFFFF) << 40) |
           (static_cast<std::uint64_t>(mesh & 0xFFFF) << 24) | (sequence & 0xFFFFFF);
}

}  // namespace

std::uint32_t RenderList::MeshNumber(const Platform::Mesh* mesh) {
    if (mesh && mesh->_renderNumber == 0) mesh->_renderNumber = ++g_meshes;
    return mesh ? mesh->_renderNumber : 0;
}

std::uint32_t RenderList::TextureNumber(const Platform::Texture* texture) {
    if (texture && texture->_renderNumber == 0) texture->_renderNumber = ++g_textures;
    return texture ? texture->_renderNumber : 0;
}

struct RenderList::Walk {
    RenderList& list;
    UiClasses classes;
    const Platform::SpriteAtlas* atlas = nullptr;  // the current canvas's

    struct Space {
        Platform::ScreenRect rect;  // canvas units
        float scale;                // pixels per canvas unit
    };

    void Object(const Platform::GameObject& object, Space parent, float scale, bool root) {
        if (!object.ActiveInHierarchy()) return;
        const Platform::RectTransform* rect = nullptr;
        for (const auto& component : object.Components()) {
            const Platform::Component* c = component.get();
            // A canvas inside this one draws as its own, in its own order.
            if (!root && As<Platform::Canvas>(c, classes.canvas)) return;
            if (!rect) rect = As<Platform::RectTransform>(c, classes.rect);
        }
        Space space = parent;
        // Top down: a rectangle in its nearest laid-out ancestor's.
        if (rect && !root) space.rect = LayOut(parent.rect, *rect);
        if (rect) {
            Platform::ScreenRect pixels{space.rect.min * space.scale, space.rect.max * space.scale};
            for (const auto& component : object.Components()) {
                const Platform::Component* c = component.get();
                if (!c->Enabled()) continue;
                if (auto* image = As<Platform::Image>(c, classes.image)) {
                    float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
                    if (image->color.a <= 0 || fill <= 0) continue;
                    UiDraw d;
                    d.rect = pixels;
                    d.color = image->color;
                    d.shape = static_cast<ShapeKind>(image->Shape());
                    d.fill = fill;
                    if (d.shape == ShapeKind::Sprite && !Sprite(*image, d)) continue;
                    list._ui.push_back(d);
                } else if (auto* text = As<Platform::Text>(c, classes.text)) {
                    if (text->color.a <= 0 || text->GetText().empty()) continue;
                    UiDraw d;
                    d.rect = pixels;
                    d.color = text->color;
                    d.shape = ShapeKind::Glyph;
                    d.text = text->GetText();
                    d.pixelSize = text->fontSize * scale;
                    d.horizontal = text->alignment == Platform::TextAlignment::Left    ? 0
                                   : text->alignment == Platform::TextAlignment::Right ? 2
                                                                                       : 1;
                    d.vertical = 1;
                    list._ui.push_back(d);
                }
            }
        }
        for (const Platform::GameObject* child : object.Children()) Object(*child, space, scale, false);
    }

    // Where the image's sprite is in its canvas's atlas, looked up again only
    // when the atlas or the sprite changed; false when it is in none (the
    // content check reports such a name).
    bool Sprite(const Platform::Image& image, UiDraw& d) const {
        if (image._atlas != atlas || !image._frame) {
            image._atlas = atlas;
            image._frame = atlas ? atlas->Find(image.sprite) : nullptr;
        }
        const Platform::Texture* texture = atlas ? atlas->texture.Get() : nullptr;
        if (!image._frame || !texture || texture->Pixels().empty()) return false;
        d.texture = texture;
        d.textureNumber = TextureNumber(texture);
        d.uvMin = image._frame->min;
        d.uvMax = image._frame->max;
        return true;
    }
};

glm::mat4 Projection(const CameraView& view, float aspect) {
    float nearClip = view.nearClip > 0 ? view.nearClip : 0.01f;
    float farClip = view.farClip > nearClip ? view.farClip : nearClip + 1000.0f;
    float fov = std::clamp(view.fieldOfView, 1.0f, 179.0f);
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    // Half the picture's height and width at unit distance.
    float top = std::tan(glm::radians(fov) * 0.5f);
    float bottom = -top;
    float half = top * aspect;
    float held = view.holdWidthBelowAspect;
    if (held > 0 && aspect < held) {
        half = top * held;
        float grown = half / aspect - top;  // added to each half of the height, on average
        float below = std::clamp(view.extraHeightBelow, 0.0f, 1.0f);
        bottom -= 2 * grown * below;
        top += 2 * grown * (1 - below);
    }
    return glm::frustum(-half * nearClip, half * nearClip, bottom * nearClip, top * nearClip, nearClip, farClip);
}

Platform::Vector3 Bent(Platform::Vector3 point, const Platform::Material& m) {
    Platform::Vector3 u =
        m.HasProperty("_Direction") ? Platform::Vector3(m.GetVector("_Direction")) : Platform::Vector3(0);
    u = glm::dot(u, u) > 1e-12f ? glm::normalize(u) : Platform::Vector3(0, -1, 0);
    Platform::Vector3 d = point - Platform::Vector3(m.GetVector("_Center"));
    Platform::Vector3 q = d - glm::dot(d, u) * u;
    float e = std::max(glm::length(q) - m.GetFloat("_Offset"), 0.0f);
    return point + u * (m.GetFloat("_Power") * e * e);
}

glm::mat4 ViewMatrix(const CameraView& view) {
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::mat4_cast(glm::conjugate(view.rotation)) *
           glm::translate(glm::mat4(1), -view.position);
}

void RenderList::Build(const World& world) {
    const RenderRegistry& registry = world.GetRenderRegistry();
    _time = world.ScaledTime();
    _width = world.ScreenWidth();
    _height = world.ScreenHeight();
    _play = world.GetPlayArea();

    // The view.
    _view = {};
    for (const Platform::Camera* camera : registry.Cameras()) {
        if (!camera->IsActiveAndEnabled()) continue;
        const Platform::Transform& t = camera->GetTransform();
        _view.present = true;
        _view.position = t.Position();
        _view.rotation = t.Rotation();
        _view.fieldOfView = camera->fieldOfView;
        _view.holdWidthBelowAspect = camera->holdWidthBelowAspect;
        _view.extraHeightBelow = camera->extraHeightBelow;
        _view.nearClip = camera->nearClip;
        _view.farClip = camera->farClip;
        _view.background = camera->backgroundColor;
        _view.fog = {camera->backgroundColor, camera->fogStart, camera->fogEnd,
                     std::clamp(camera->fogAmount, 0.0f, 1.0f)};
        break;
    }

    // Meshes, opaque ones in the order of their keys: the order of the last
    // frame holds unless a renderer came, went or changed its material.
    if (_orderVersion != registry.Version()) {
        _order.assign(registry.Renderers().begin(), registry.Renderers().end());
        _orderVersion = registry.Version();
    }
    _meshes.clear();
    _transparent.clear();
    std::uint64_t previous = 0;
    bool sorted = true;
    for (const Platform::MeshRenderer* r : _order) {
        const Platform::Mesh* mesh = r->mesh.Get();
        if (!mesh || mesh->Indices().empty()) continue;
        MeshDraw d;
        const Platform::Material* m = r->material.Get();
        if (m) {
            if (m->_resolvedShader != m->shader) {
                m->_resolvedShader = m->shader;
                m->_shaderKind = static_cast<std::uint8_t>(ShaderKindFromName(m->shader));
            }
            if (m->_renderNumber == 0) m->_renderNumber = ++g_materials;
            d.color = Times(m->color, r->tint);
            d.shader = static_cast<ShaderKind>(m->_shaderKind);
        } else {
            d.color = Times(d.color, r->tint);
        }
        d.material = m;
        d.mesh = mesh;
        d.meshNumber = MeshNumber(mesh);
        d.world = r->GetTransform().LocalToWorld();
        if (r->_bulge && r->_bulge->Enabled()) {
            d.deform = r->_bulge->Deformation();
            if (r->_bulge->lean != 0) d.world = glm::rotate(d.world, glm::radians(r->_bulge->lean), glm::vec3(0, 0, 1));
        }
        // Wholly see-through: nothing to draw.
        if (d.color.a <= 0) continue;
        d.transparent = d.color.a < 1.0f;
        if (d.transparent) {
            glm::vec3 to = glm::vec3(d.world[3]) - _view.position;
            // Far first: the larger the distance, the smaller the key.
            d.sortKey = ~static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(glm::dot(to, to)));
            _transparent.push_back(d);
            continue;
        }
        d.sortKey = OpaqueKey(d.shader, m ? m->_renderNumber : 0, d.meshNumber, r->_sequence);
        sorted = sorted && d.sortKey >= previous;
        previous = d.sortKey;
        _meshes.push_back(d);
    }
    auto byKey = [](const MeshDraw& a, const MeshDraw& b) { return a.sortKey < b.sortKey; };
    if (!sorted) {
        std::sort(_meshes.begin(), _meshes.end(), byKey);
        // Keep the renderers in this order, so the next frames need no sort.
        SortOrder();
    }
    _opaque = _meshes.size();
    std::sort(_transparent.begin(), _transparent.end(), byKey);
    _meshes.insert(_meshes.end(), _transparent.begin(), _transparent.end());

    // Particles.
    _particles.clear();
    for (const Platform::ParticleSystem* system : registry.Systems()) {
        if (!system->IsPlaying()) continue;
        if (!(system->emissionRate > 0) || !(system->startLifetime > 0)) continue;
        const Platform::Transform& t = system->GetTransform();
        ParticleDraw p;
        p.origin = t.Position();
        // A material without the bend's properties moves nothing.
        if (const Platform::Material* bend = system->bendWith.Get()) p.origin = Bent(p.origin, *bend);
        p.forward = t.Forward();
        p.emissionRate = system->emissionRate;
        p.lifetime = system->startLifetime;
        p.speed = system->startSpeed;
        p.sizeMin = system->startSizeMin;
        p.sizeMax = system->startSizeMax;
        p.color = system->startColor;
        p.seed = system->Seed();
        _particles.push_back(p);
    }

    // The user interface: canvases by sorting order, then the order they
    // were enabled in; each one's elements in hierarchy order.
    _ui.clear();
    _canvases.assign(registry.Canvases().begin(), registry.Canvases().end());
    // Insertion sort: a handful of canvases, and it keeps equal ones in order.
    for (std::size_t i = 1; i < _canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && _canvases[j]->sortingOrder < _canvases[j - 1]->sortingOrder; --j)
            std::swap(_canvases[j], _canvases[j - 1]);
    Walk walk{*this, {}};
    for (const Platform::Canvas* canvas : _canvases) {
        if (!canvas->IsActiveAndEnabled()) continue;
        CanvasSpace space = SpaceOf(*canvas);
        walk.atlas = canvas->sprites.Get();
        walk.Object(canvas->GetGameObject(), {space.rect, space.scale}, space.scale, true);
    }
    for (const Gui::DrawnLabel& label : Gui::Labels()) {
        int a = static_cast<int>(label.style.alignment);
        if (label.text.empty() || label.style.textColor.a <= 0) continue;
        UiDraw d;
        d.rect = label.rect;
        d.color = label.style.textColor;
        d.shape = ShapeKind::Glyph;
        d.text = label.text;
        d.pixelSize = static_cast<float>(label.style.fontSize);
        // Rows of the alignment: upper, middle, lower; vertical counts from
        // the bottom, so upper is 2.
        d.horizontal = static_cast<std::uint8_t>(a % 3);
        d.vertical = static_cast<std::uint8_t>(2 - a / 3);
        _ui.push_back(d);
    }
}

void RenderList::SortOrder() {
    auto key = [](const Platform::MeshRenderer* r) {
        const Platform::Material* m = r->material.Get();
        auto shader = m ? static_cast<ShaderKind>(m->_shaderKind) : ShaderKind::Lit;
        return OpaqueKey(shader, m ? m->_renderNumber : 0, MeshNumber(r->mesh.Get()), r->_sequence);
    };
    std::sort(_order.begin(), _order.end(),
              [&](const Platform::MeshRenderer* a, const Platform::MeshRenderer* b) { return key(a) < key(b); });
}

// Each step can be undone (the multipliers are odd), so different inputs never give the same
// result; 0 stays 0.
std::uint32_t MixHash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace Engine

// ---------------------------------------------------------------- component hooks

namespace Platform {

void MeshRenderer::OnEnable() {
    _bulge = GetGameObject().GetComponent<BulgeModifier>();
    _sequence = Engine::Registry().NextSequence();
    Engine::Registry().Add(this);
}

// The registry was given this bare pointer, so it must be taken out before the component goes
// away.
void MeshRenderer::OnDisable() { Engine::Registry().Remove(this); }

void ParticleSystem::OnEnable() {
    // Taken at enabling, so the object must already have its name and its place under its parent.
    _seed = Engine::PlaceSeed(GetGameObject());
    Engine::Registry().Add(this);
}

void ParticleSystem::OnDisable() { Engine::Registry().Remove(this); }

// The order of registration matters: Build uses the first active camera it meets.
void Camera::OnEnable() { Engine::Registry().Add(this); }
void Camera::OnDisable() { Engine::Registry().Remove(this); }
void Canvas::OnEnable() { Engine::Registry().Add(this); }
void Canvas::OnDisable() { Engine::Registry().Remove(this); }

// Turns the name loaded from content into the number that Build reads through Shape().
void Image::Awake() { _shape = static_cast<std::uint8_t>(Engine::ShapeKindFromName(sprite)); }

void Image::SetSprite(std::string_view name) {
    sprite.assign(name.data(), name.size());
    _shape = static_cast<std::uint8_t>(Engine::ShapeKindFromName(sprite));
    _atlas = nullptr;
    _frame = nullptr;
}

Vector3 BulgeModifier::Deformation() const {
    float squeeze = std::max(0.0f, -amount.z);
    float f = squeeze > 0 && halfSqueeze > 0 ? squeeze / (squeeze + halfSqueeze) : 0.0f;
    float blow = std::clamp(squash, 0.0f, 1.0f);
    return {(1.0f + widen * f) * (1.0f + 0.5f * blow), std::max(0.0f, 1.0f - flatten * f) * (1.0f - 0.6f * blow),
            1.0f + 0.15f * blow};
}

}  // namespace Platform
