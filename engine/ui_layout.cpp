// The user-interface model: canvas scaling, rectangle layout from anchors and
// the event system's raycast and selection.
//
// Layout: every rectangle is placed inside the rectangle of the nearest
// ancestor that carries a RectTransform or a Canvas; the object carrying the
// Canvas spans the whole screen. With parent rectangle P (canvas units):
//   anchor box  = P.min + anchorMin * P.size .. P.min + anchorMax * P.size
//   size        = anchor box size + sizeDelta
//   pivot point = anchor box min + anchor box size * pivot + anchoredPosition
//   rectangle   = pivot point - size * pivot .. + size
// Screen pixels are canvas units times the canvas's ScaleFactor. An element
// outside any canvas is laid out on the screen at one pixel per unit. The
// objects' transforms (local position, scale) play no part.
#include <algorithm>
#include <cmath>

#include "engine/ui_layout.h"
#include "engine/state.h"
#include "engine/world.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace Platform {
namespace {

struct Placed {
    ScreenRect rect;  // canvas units
    float scale;      // pixels per canvas unit
};

Vector2 ScreenSize() {
    const Engine::World& w = Engine::World::Current();
    return {static_cast<float>(std::max(w.ScreenWidth(), 0)), static_cast<float>(std::max(w.ScreenHeight(), 0))};
}

Placed Place(const GameObject& object, const RectTransform* rect);

// The space that the object's own rectangle is laid out in.
Placed ParentSpace(const GameObject& object) {
    for (GameObject* p = object.Parent(); p; p = p->Parent()) {
        auto* canvas = p->GetComponent<Canvas>();
        auto* rect = p->GetComponent<RectTransform>();
        if (canvas || rect) return Place(*p, rect);
    }
    return {{{0, 0}, ScreenSize()}, 1.0f};
}

// The part of the screen that nothing covers, in pixels. Insets that leave
// no room (or are not numbers) are ignored rather than folding the layout.
ScreenRect SafeArea() {
    Vector2 size = ScreenSize();
    Engine::World::Insets in = Engine::World::Current().SafeAreaInsets();
    auto ok = [](float v) { return std::isfinite(v) && v >= 0; };
    if (!ok(in.left) || !ok(in.right) || !ok(in.bottom) || !ok(in.top) || in.left + in.right >= size.x ||
        in.bottom + in.top >= size.y)
        return {{0, 0}, size};
    return {{in.left, in.bottom}, {size.x - in.right, size.y - in.top}};
}

Placed Place(const GameObject& object, const RectTransform* rect) {
    if (auto* canvas = object.GetComponent<Canvas>()) {
        Engine::CanvasSpace space = Engine::SpaceOf(*canvas);
        return {space.rect, space.scale};
    }
    Placed parent = ParentSpace(object);
    if (!rect) return parent;
    return {Engine::LayOut(parent.rect, *rect), parent.scale};
}

}  // namespace

}  // namespace Platform

namespace Engine {

CanvasSpace SpaceOf(const Platform::Canvas& canvas) {
    float scale = canvas.ScaleFactor();
    Platform::ScreenRect safe = Platform::SafeArea();
    return {{safe.min / scale, safe.max / scale}, scale};
}

Platform::ScreenRect LayOut(const Platform::ScreenRect& parent, const Platform::RectTransform& rect) {
    Platform::Vector2 size = parent.Size();
    Platform::Vector2 boxMin = parent.min + rect.anchorMin * size;
    Platform::Vector2 boxMax = parent.min + rect.anchorMax * size;
    Platform::Vector2 own = (boxMax - boxMin) + rect.sizeDelta;
    Platform::Vector2 pivotPoint = boxMin + (boxMax - boxMin) * rect.pivot + rect.anchoredPosition;
    Platform::Vector2 min = pivotPoint - own * rect.pivot;
    return {min, min + own};
}

}  // namespace Engine

namespace Platform {

float Canvas::ScaleFactor() const {
    // By the width; a canvas that fits inside also by the height where that
    // is the smaller scale (a screen wider than the reference), so that a
    // layout authored for a portrait phone keeps its proportions to the
    // screen's height on a tablet's.
    Vector2 size = SafeArea().Size();
    float scale = size.x / referenceWidth;
    float byHeight = fitInside ? size.y / referenceHeight : scale;
    // A canvas authored without a usable reference size (or a screen of no
    // size) keeps one pixel per unit rather than dividing by zero later.
    auto usable = [](float v) { return std::isfinite(v) && v > 0; };
    return usable(scale) && usable(byHeight) ? std::min(scale, byHeight) : 1.0f;
}

ScreenRect RectTransform::ScreenRectangle() const {
    Placed placed = Place(GetGameObject(), this);
    return {placed.rect.min * placed.scale, placed.rect.max * placed.scale};
}

float RectTransform::Width() const { return Place(GetGameObject(), this).rect.Size().x; }

float RectTransform::Height() const { return Place(GetGameObject(), this).rect.Size().y; }

// ---------------------------------------------------------------- event system

namespace {

struct Hit {
    int sortingOrder;
    int order;  // depth-first position among all hits
    RaycastResult result;
};

struct CanvasScope {
    const Canvas* canvas;
    int drawn;  // graphics of this canvas met so far
};

void Collect(GameObject& object, Vector2 point, CanvasScope* scope, std::vector<Hit>& hits) {
    if (!object.ActiveInHierarchy()) return;
    CanvasScope own{nullptr, 0};
    if (auto* canvas = object.GetComponent<Canvas>()) {
        own.canvas = canvas;
        scope = &own;
    }
    if (scope && scope->canvas->IsActiveAndEnabled()) {
        for (const auto& c : object.Components()) {
            auto* graphic = dynamic_cast<Graphic*>(c.get());
            if (!graphic || !graphic->IsActiveAndEnabled()) continue;
            int depth = scope->drawn++;
            if (!graphic->raycastTarget) continue;
            auto* rect = object.GetComponent<RectTransform>();
            if (!rect || !rect->ScreenRectangle().Contains(point)) continue;
            RaycastResult r;
            r.gameObject = &object;
            r.slot = object.Slot();
            r.generation = object.Generation();
            r.depth = depth;
            hits.push_back({scope->canvas->sortingOrder, static_cast<int>(hits.size()), r});
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) Collect(*object.Child(i), point, scope, hits);
}

struct Selection {
    Ref<GameObject> object;
};

Ref<GameObject>& Selected() { return Engine::State::Current().Get<Selection>().object; }

}  // namespace

namespace EventSystem {

void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out) {
    out.clear();
    // Reused between calls: the raycast runs on the main thread only.
    static std::vector<Hit> hits;
    hits.clear();
    for (GameObject* root : Scenes::Roots()) Collect(*root, screenPoint, nullptr, hits);
    // Top-most first: the canvas sorted above, then what is drawn later.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.order > b.order;
    });
    for (const Hit& h : hits) out.push_back(h.result);
}

Button* ButtonAt(Vector2 screenPoint) {
    // Reused between calls, as above.
    static std::vector<RaycastResult> results;
    RaycastAll(screenPoint, results);
    for (const RaycastResult& hit : results) {
        if (!hit.IsValid()) continue;
        for (GameObject* at = hit.gameObject; at; at = at->Parent())
            if (auto* button = at->GetComponent<Button>()) return button;
        return nullptr;
    }
    return nullptr;
}

// The reference is generation-checked, so a selection from an unloaded scene
// reads as none.
GameObject* CurrentSelectedGameObject() { return Selected().Get(); }

void SetSelectedGameObject(GameObject* object) { Selected().Reset(object); }

}  // namespace EventSystem

}  // namespace Platform
