#pragma once
// The user-interface model: rectangles laid out from anchors, graphics that
// can be hit by the pointer, text labels, and the event system's raycast.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace Engine {
class RenderList;
}

namespace Platform {

class SpriteAtlas;
struct SpriteFrame;

// A rectangle in screen pixels, origin bottom-left.
struct ScreenRect {
    Vector2 min{0, 0};
    Vector2 max{0, 0};
    Vector2 Size() const { return max - min; }
    Vector2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Placement of a user-interface element inside its parent's rectangle (the
// canvas spans the screen). Positions and sizes are in canvas units.
class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // Where the element lies on the screen, from its parents and the canvas.
    ScreenRect ScreenRectangle() const;
    // Width in canvas units.
    float Width() const;
    float Height() const;

    static void Describe(ClassBuilder<RectTransform>& c) {
        c.Field<&RectTransform::anchorMin>("anchorMin");
        c.Field<&RectTransform::anchorMax>("anchorMax");
        c.Field<&RectTransform::pivot>("pivot");
        c.Field<&RectTransform::anchoredPosition>("anchoredPosition");
        c.Field<&RectTransform::sizeDelta>("sizeDelta");
    }
};

// Something drawn on a canvas; hit by the pointer when raycastTarget is set.
class Graphic : public Component {
public:
    Color color{};
    bool raycastTarget = true;

    template <class B>
    static void DescribeGraphic(B& c) {
        c.template Field<&Graphic::color>("color");
        c.template Field<&Graphic::raycastTarget>("raycastTarget");
    }
};

// The built-in shapes an image may show; none ("") is a rectangle too. Any
// other name is a sprite of its canvas's atlas (Canvas::sprites).
inline constexpr const char* kShapeNames[] = {"", "rect", "round", "circle"};

class Image final : public Graphic {
public:
    // A built-in shape (kShapeNames) or a sprite's name. Read when the image
    // wakes; change it later with SetSprite.
    std::string sprite;
    float fillAmount = 1.0f;

    void Awake() override;
    void SetSprite(std::string_view name);
    // The shape the sprite names, as the render list's kind.
    std::uint8_t Shape() const { return _shape; }

    static void Describe(ClassBuilder<Image>& c) {
        c.Base<Graphic>();
        DescribeGraphic(c);
        c.Field<&Image::sprite>("sprite");
        c.Field<&Image::fillAmount>("fillAmount");
    }

private:
    std::uint8_t _shape = 0;
    // The render list's cache: the atlas the sprite was last looked up in
    // and what was found there (null: not in it).
    friend class Engine::RenderList;
    mutable const SpriteAtlas* _atlas = nullptr;
    mutable const SpriteFrame* _frame = nullptr;
};

enum class TextAlignment { Left, Center, Right };

class Text final : public Graphic {
public:
    std::string text;
    float fontSize = 48;
    TextAlignment alignment = TextAlignment::Center;

    const std::string& GetText() const { return text; }
    // Reuses the label's storage: no allocation once it has held a text as long.
    void SetText(std::string_view value) { text.assign(value.data(), value.size()); }
    // The decimal number after the prefix (plain digits and a minus sign, no
    // grouping), without touching the heap once warm: for per-frame counters.
    void SetNumber(std::int32_t number, std::string_view prefix = {}) {
        char digits[12];
        auto written = std::to_chars(digits, digits + sizeof digits, number);
        auto count = static_cast<std::size_t>(written.ptr - digits);
        // Sized, then filled: GCC sees through an assign-then-append of a
        // view it cannot prove apart from the text and warns of an overlap.
        text.resize(prefix.size() + count);
        std::copy(prefix.begin(), prefix.end(), text.begin());
        std::copy(digits, digits + count, text.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
    }

    static void Describe(ClassBuilder<Text>& c) {
        c.Base<Graphic>();
        DescribeGraphic(c);
        c.Field<&Text::text>("text");
        c.Field<&Text::fontSize>("fontSize");
        c.Field<&Text::alignment>("alignment");
    }
};

// A pressable element. A press (pointer down and up over it, through the
// ordinary pointer path) selects its object and runs onClick in order, unless
// the button is not interactable.
class Button final : public Component {
public:
    bool interactable = true;
    std::vector<Callback> onClick;

    static void Describe(ClassBuilder<Button>& c) {
        c.Field<&Button::interactable>("interactable");
        c.Field<&Button::onClick>("onClick");
    }
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    std::uint32_t slot = 0, generation = 0;
    int depth = 0;  // higher is drawn later, on top
    // A hit on an element that still exists.
    bool IsValid() const { return gameObject && Platform::IsAlive(slot, generation); }
};

namespace EventSystem {
// Every active graphic with raycastTarget under the screen point, the top-most
// first, written into out (cleared first).
void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
// The button that a press at the screen point lands on: the one on the
// top-most hit element or its nearest ancestor; nullptr when the top-most
// element belongs to no button (it takes the press) or nothing is hit.
Button* ButtonAt(Vector2 screenPoint);
// The object pressed last (a button), or nullptr.
GameObject* CurrentSelectedGameObject();
void SetSelectedGameObject(GameObject* object);
}  // namespace EventSystem

}  // namespace Platform

template <>
struct Platform::EnumNames<Platform::TextAlignment> {
    static constexpr std::pair<const char*, int> values[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}};
};
