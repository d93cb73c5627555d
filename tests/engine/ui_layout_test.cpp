// The user-interface model: rectangles from anchors and pivots inside their
// parents, scaled from canvas units to the screen; the raycast's order and
// what it leaves out; the selected object.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/registration.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::GameObject;
using Platform::RectTransform;
using Platform::Vector2;

// One rectangle's layout values, in the order the tables' braces fill them. Anchors are fractions
// of the parent and the pivot a fraction of the rectangle itself; the last two are in canvas
// units. With both anchors at one point sizeDelta is the size; with anchors at 0 and 1 it is added
// to the parent's size.
struct Placement {
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

RectTransform& Rect(GameObject& o, const Placement& p) {
    auto& r = TestSupport::Attach<RectTransform>(o);
    r.anchorMin = p.anchorMin;
    r.anchorMax = p.anchorMax;
    r.pivot = p.pivot;
    r.anchoredPosition = p.anchoredPosition;
    r.sizeDelta = p.sizeDelta;
    return r;
}

// A root object with a canvas 1080 units wide, which on the fixture's 540-pixel screen makes one
// unit half a pixel. It has no RectTransform until a test adds one.
GameObject& CanvasObject(const char* name, int sortingOrder = 0, bool active = true) {
    GameObject& o = TestSupport::Object(name, nullptr, active);
    auto& canvas = TestSupport::Attach<Platform::Canvas>(o);
    canvas.referenceWidth = 1080;
    canvas.sortingOrder = sortingOrder;
    return o;
}

class UserInterface : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineKinds();
        w.world.SetScreenSize(540, 960);  // half the reference width: 0.5 pixels per unit
    }
    TestSupport::World w;
};

TEST_F(UserInterface, RectanglesAreLaidOutFromAnchorsAndPivots) {
    struct Case {
        const char* name;
        Placement placement;
        Platform::ScreenRect expected;  // pixels
        float width;                    // canvas units
    };
    // The centred case anchors at pixel (270, 480); 100 units are 50 pixels, half of them on each
    // side of the pivot, hence 245 to 295 and 455 to 505. In the last case the width is 1080 - 40
    // = 1040 units, or 520 pixels around x 270, and the pivot at the bottom puts the 40 pixels of
    // height above y 480.
    const Case cases[] = {
        {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}}, {{245, 455}, {295, 505}}, 100},
        {"stretched over the canvas", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {{0, 0}, {540, 960}}, 1080},
        {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {{5, 10}, {55, 35}}, 100},
        {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {200, 100}}, {{435, 900}, {535, 950}}, 200},
        {"stretched across, inset",
         {{0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 0}, {-40, 80}},
         {{10, 480}, {530, 520}},
         1040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = nullptr;
        w.Add(c.name, [&](Engine::World&) {
            GameObject& canvas = CanvasObject("Canvas");
            Rect(canvas, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
            rect = &Rect(TestSupport::Object("Element", &canvas), c.placement);
        });
        // Each pass adds one more scene to the same world, so the newest is the last in the build
        // list: 0 for the first case, 4 for the fifth. The builder sets rect, so it is read only
        // after this load.
        w.Load(static_cast<int>(w.content.BuildList().size()) - 1);
        Platform::ScreenRect r = rect->ScreenRectangle();
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f);
        EXPECT_NEAR(rect->Width(), c.width, 1e-3f);
    }
}

// One element hangs in the top-left corner and one in the bottom-right, so together they touch all
// four edges that insets can move.
TEST_F(UserInterface, CanvasesKeepOutOfTheScreensCoveredEdges) {
    RectTransform* top = nullptr;
    RectTransform* bottom = nullptr;
    w.Add("S", [&](Engine::World&) {
        GameObject& canvas = CanvasObject("Canvas");
        top = &Rect(TestSupport::Object("Top", &canvas), {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100}});
        bottom = &Rect(TestSupport::Object("Bottom", &canvas), {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100}});
    });
    w.Load(0);
    // A notch of 47 pixels above, a bar of 34 below, 20 on either side: the
    // canvas is laid out in the 500x879 between, at 500/1080 pixels per unit.
    w.world.SetSafeAreaInsets({20, 34, 20, 47});
    // No frame has run since the insets were set, so the rectangles must follow them at once. 100
    // units come to about 46.3 pixels here, against 50 with no insets.
    const float scale = 500.0f / 1080;
    EXPECT_NEAR(top->ScreenRectangle().min.x, 20, 1e-3f);
    EXPECT_NEAR(top->ScreenRectangle().max.y, 960 - 47, 1e-3f);
    EXPECT_NEAR(top->ScreenRectangle().Size().x, 100 * scale, 1e-3f);
    EXPECT_NEAR(bottom->ScreenRectangle().max.x, 540 - 20, 1e-3f);
    EXPECT_NEAR(bottom->ScreenRectangle().min.y, 34, 1e-3f);

    // Insets that leave no room, or are not numbers, are ignored.
    for (Engine::World::Insets bad : {Engine::World::Insets{300, 0, 300, 0}, Engine::World::Insets{0, -5, 0, 0},
                                      Engine::World::Insets{0, 0, 0, std::numeric_limits<float>::quiet_NaN()}}) {
        // 300 from the left and 300 from the right exceed the 540 pixels of width; the others hold
        // a negative and a NaN. Ignoring them means laying out on the full screen, not keeping the
        // last good insets: the top edge goes from 913 back to 960.
        w.world.SetSafeAreaInsets(bad);
        EXPECT_NEAR(top->ScreenRectangle().max.y, 960, 1e-3f);
        EXPECT_NEAR(top->ScreenRectangle().min.x, 0, 1e-3f);
    }
}

TEST_F(UserInterface, NestedRectanglesLayOutInsideTheNearestRectangleAbove) {
    RectTransform* child = nullptr;
    RectTransform* canvasRect = nullptr;
    w.Add("S", [&](Engine::World&) {
        GameObject& canvas = CanvasObject("Canvas");
        canvasRect = &Rect(canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
        GameObject& panel = TestSupport::Object("Panel", &canvas);
        // Covers units 100 to 500 by 100 to 300, or pixels 50 to 250 by 50 to 150. The child
        // stretched over it loses 20 units on each axis, 5 pixels a side, which gives 55 to 245 by
        // 55 to 145.
        Rect(panel, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}});
        // A plain object in between takes no part in the layout.
        GameObject& group = TestSupport::Object("Group", &panel);
        child = &Rect(TestSupport::Object("Child", &group), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    });
    w.Load(0);
    Platform::ScreenRect r = child->ScreenRectangle();
    EXPECT_EQ(r.min, Vector2(55, 55));
    EXPECT_EQ(r.max, Vector2(245, 145));
    EXPECT_EQ(child->Width(), 380.0f);
    EXPECT_EQ(child->Height(), 180.0f);
    // The canvas's own rectangle is the whole screen, whatever it holds.
    EXPECT_EQ(canvasRect->ScreenRectangle().max, Vector2(540, 960));
}

// The 1080x1920 reference scales by the screen's width; fitted inside, by
// the height on a screen wider than 9:16, by the width however tall.
TEST_F(UserInterface, CanvasScaleFollowsTheWidthOrFitsInside) {
    Platform::Canvas* canvas = nullptr;
    w.Add("S", [&](Engine::World&) { canvas = CanvasObject("Canvas").GetComponent<Platform::Canvas>(); });
    w.Load(0);
    canvas->referenceWidth = 1080;
    // Fitted inside, the factor is the smaller of width / 1080 and height / 1920. For 540x720 that
    // is 0.375 rather than 0.5; for 540x1260 the height would allow 0.656, so the width decides.
    const struct {
        int width, height;
        float byWidth, inside;
    } cases[] = {{540, 960, 0.5f, 0.5f},
                 {2160, 3840, 2.0f, 2.0f},
                 {540, 1260, 0.5f, 0.5f},
                 {540, 720, 0.5f, 0.375f},
                 {960, 540, 0.888889f, 0.28125f}};
    for (const auto& c : cases) {
        w.world.SetScreenSize(c.width, c.height);
        canvas->fitInside = false;
        EXPECT_NEAR(canvas->ScaleFactor(), c.byWidth, 1e-5f) << c.width << "x" << c.height;
        canvas->fitInside = true;
        EXPECT_NEAR(canvas->ScaleFactor(), c.inside, 1e-5f) << c.width << "x" << c.height << " fitted inside";
    }
    // fitInside is still true from the last case, so the width of 0 is tried in that mode.
    canvas->referenceWidth = 0;
    EXPECT_EQ(canvas->ScaleFactor(), 1.0f) << "no reference width: one pixel per unit, not infinity";
}

// Turns the hits into strings such as "Corner@2" in the order RaycastAll gave them, so one
// comparison checks names, depths and order together.
std::vector<std::string> NamesUnder(Vector2 point) {
    std::vector<Platform::RaycastResult> hits;
    Platform::EventSystem::RaycastAll(point, hits);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject->Name() + "@" + std::to_string(h.depth));
    return names;
}

TEST_F(UserInterface, RaycastFindsWhatIsOnTopFirstAndSkipsWhatCannotBeHit) {
    const Placement full{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    const Placement corner{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}};
    w.Add("S", [&](Engine::World&) {
        GameObject& low = CanvasObject("Low", 0);
        auto image = [&](const char* name, GameObject& parent, const Placement& p, bool active = true) -> auto& {
            GameObject& o = TestSupport::Object(name, &parent, active);
            Rect(o, p);
            return TestSupport::Attach<Platform::Image>(o);
        };
        image("Back", low, full);
        GameObject& front = TestSupport::Object("Front", &low);
        Rect(front, full);
        TestSupport::Attach<Platform::Text>(front);
        image("Corner", front, corner);  // drawn after its parent
        image("Hidden", low, full, false);
        image("Disabled", low, full).SetEnabled(false);
        image("Decor", low, full).raycastTarget = false;
        TestSupport::Object("NoGraphic", &low);
        // Sorting order 5 puts this canvas before Low, and depth starts again at 0 in it. The two
        // canvases below have order 9, so an element of theirs would come first if it were hit.
        GameObject& high = CanvasObject("High", 5);
        image("Top", high, full);
        image("OffCanvasChild", CanvasObject("OffCanvas", 9, false), full);
        GameObject& disabledCanvas = CanvasObject("DisabledCanvas", 9);
        disabledCanvas.GetComponent<Platform::Canvas>()->SetEnabled(false);
        image("UnderDisabledCanvas", disabledCanvas, full);
        image("NoCanvas", TestSupport::Object("Loose"), full);
    });
    w.Load(0);
    // Depth counts what each canvas draws: Back 0, Front 1, Corner 2, Decor 3.
    EXPECT_EQ(NamesUnder({20, 20}), (std::vector<std::string>{"Top@0", "Corner@2", "Front@1", "Back@0"}));
    // Corner is 100 units square, so 50 pixels from the bottom-left: it holds (20, 20) but not
    // (300, 300).
    EXPECT_EQ(NamesUnder({300, 300}), (std::vector<std::string>{"Top@0", "Front@1", "Back@0"}));
    EXPECT_TRUE(NamesUnder({600, 300}).empty()) << "off the screen";

    std::vector<Platform::RaycastResult> hits;
    Platform::EventSystem::RaycastAll({20, 20}, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_TRUE(hits[0].IsValid());
    // Loading the same scene again replaces its objects, and the result kept from before must
    // notice that.
    w.Load(0);
    EXPECT_FALSE(hits[0].IsValid()) << "a hit on an unloaded element is no longer valid";
}

TEST_F(UserInterface, TheSelectedObjectIsForgottenWithItsScene) {
    w.Add("S", [](Engine::World&) { TestSupport::Object("Button"); });
    w.Load(0);
    GameObject* button = Platform::Scenes::Find("Button");
    Platform::EventSystem::SetSelectedGameObject(button);
    EXPECT_EQ(Platform::EventSystem::CurrentSelectedGameObject(), button);
    // After this load button points at an object that is gone, so the check below compares with
    // null and not with the pointer.
    w.Load(0);
    EXPECT_EQ(Platform::EventSystem::CurrentSelectedGameObject(), nullptr);
    Platform::EventSystem::SetSelectedGameObject(nullptr);
}

}  // namespace
