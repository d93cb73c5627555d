// The render list a frame is drawn from: what enters it, in which order,
// with which resolved kinds, and that building it warm allocates nothing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/gui.h"
#include "engine/registration.h"
#include "engine/render_list.h"
#include "platform/gui.h"
#include "platform/mesh_deformation.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "tests/support/CountingNew.h"
#include "tests/support/TestScene.h"

namespace {

using Engine::RenderList;
using Engine::ShaderKind;
using Engine::ShapeKind;
using Platform::Color;
using TestSupport::Attach;
using TestSupport::Object;

// Glass differs from lit only in its colour, so its alpha of 0.5 is what puts its draws among the
// see-through ones. Neither of the two names a shader, and lit draws are expected as
// ShaderKind::Lit.
struct Materials {
    Platform::Material lit, bend, glass;
    Materials() {
        lit.color = {1, 0, 0, 1};
        bend.shader = "bend";
        bend.color = {0, 1, 0, 1};
        glass.color = {0, 0, 1, 0.5f};
    }
};

// Mesh assets of one triangle each, as content would load them.
struct Meshes {
    Platform::Mesh cube, tooth, tube, saw;
    Meshes() {
        for (Platform::Mesh* m : {&cube, &tooth, &tube, &saw}) {
            Platform::MeshVertex v{};
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1;
            std::vector<Platform::MeshVertex> vertices(3, v);
            // The three corners become (0,0,0), (1,0,0) and (0,1,0): without this line all three
            // would sit on one point.
            vertices[1].position[0] = vertices[2].position[1] = 1;
            m->Assign(vertices, {0, 1, 2});
        }
    }
};
// Built on the first call and shared by every test here, so a test that changed one of these
// meshes would change it for the tests after it.
Meshes& TestMeshes() {
    static Meshes meshes;
    return meshes;
}

// Puts a renderer on a new object at the given place. Both pointers may be null, which is how the
// tests make a renderer with nothing to draw and one without a material. The returned reference
// lets a test set more on it, such as the tint.
Platform::MeshRenderer& Mesh(const char* name, Platform::Mesh* mesh, Platform::Material* m, Platform::Vector3 at) {
    Platform::GameObject& o = Object(name);
    o.GetTransform().SetLocalPosition(at);
    auto& r = Attach<Platform::MeshRenderer>(o);
    r.mesh.Reset(mesh);
    r.SetSharedMaterial(m);
    return r;
}

class RenderListTest : public ::testing::Test {
protected:
    // Runs before each test in the same process, so registering again must be harmless.
    void SetUp() override { Engine::RegisterEngineKinds(); }
    // Members are destroyed in reverse order: the list goes first, then the world, and the
    // materials its renderers point to go after it.
    Materials materials;
    Meshes& meshes = TestMeshes();
    TestSupport::World w;
    RenderList list;
};

// Seven renderers give six draws: Bent, Lit A, Lit B and Bare are opaque, the two glass ones
// follow. They are created in a mixed order, so a list that merely kept the order of creation
// would fail.
TEST_F(RenderListTest, OpaqueMeshesByShaderAndMaterialThenSeeThroughOnesFarToNear) {
    w.Add("Scene", [&](Engine::World&) {
        Attach<Platform::Camera>(Object("Camera"));
        Mesh("Glass near", &meshes.cube, &materials.glass, {0, 0, 5});
        Mesh("Bent", &meshes.tooth, &materials.bend, {0, 0, 1});
        Mesh("Lit A", &meshes.cube, &materials.lit, {0, 0, 2});
        Mesh("Glass far", &meshes.cube, &materials.glass, {0, 0, 50});
        Mesh("Lit B", &meshes.cube, &materials.lit, {0, 0, 3});
        Mesh("Bare", &meshes.saw, nullptr, {0, 0, 4});
        Mesh("No mesh", nullptr, &materials.lit, {0, 0, 6});
    });
    w.Load(0);
    list.Build(w.world);
    auto drawn = list.Meshes();
    ASSERT_EQ(drawn.size(), 6u) << "a renderer without a mesh draws nothing";
    ASSERT_EQ(list.OpaqueCount(), 4u);
    // Lit before bend; one lit material's draws together, in the order
    // they were enabled; the material-less one in magenta.
    auto at = [&](std::size_t i) { return glm::vec3(drawn[i].world[3]); };
    EXPECT_EQ(drawn[0].shader, ShaderKind::Lit);
    EXPECT_EQ(drawn[3].shader, ShaderKind::Bend);
    EXPECT_EQ(drawn[3].mesh, &meshes.tooth);
    // The z of a draw tells which object it came from. Where the bare mesh falls among the first
    // three is left open, so the lit pair is searched for instead of expected at fixed places.
    int litA = -1, litB = -1;
    for (int i = 0; i < 3; ++i) {
        if (at(static_cast<std::size_t>(i)).z == 2) litA = i;
        if (at(static_cast<std::size_t>(i)).z == 3) litB = i;
    }
    // Stops the test before a -1 is cast to a huge index.
    ASSERT_GE(litA, 0);
    EXPECT_EQ(litB, litA + 1) << "draws of one material stay together";
    EXPECT_EQ(drawn[static_cast<std::size_t>(litB)].meshNumber, drawn[static_cast<std::size_t>(litA)].meshNumber)
        << "one mesh, one number";
    EXPECT_NE(drawn[3].meshNumber, drawn[static_cast<std::size_t>(litA)].meshNumber);
    for (std::size_t i = 0; i < 3; ++i)
        if (!drawn[i].material) {
            EXPECT_EQ(drawn[i].color, (Color{1, 0, 1, 1}));
        }
    // Index 4 is the first after the four opaque draws. Far before near matters for blending: a
    // nearer surface has to be laid over what is behind it.
    EXPECT_TRUE(drawn[4].transparent);
    EXPECT_EQ(at(4).z, 50) << "the far see-through mesh first";
    EXPECT_EQ(at(5).z, 5);

    // A material swapped at run time moves the draw to its new group.
    Platform::Scenes::Find("Bent")->GetComponent<Platform::MeshRenderer>()->SetSharedMaterial(&materials.lit);
    // The list is read afresh after every build, since drawn belongs to the first one.
    list.Build(w.world);
    // Place 3 held the only bend draw; now all four opaque draws are lit.
    EXPECT_EQ(list.Meshes()[3].shader, ShaderKind::Lit);
    for (std::size_t i = 0; i + 1 < list.OpaqueCount(); ++i)
        EXPECT_LE(list.Meshes()[i].sortKey, list.Meshes()[i + 1].sortKey);

    // Inactive objects and disabled renderers leave the list.
    Platform::Scenes::Find("Lit A")->SetActive(false);
    Platform::Scenes::Find("Glass far")->GetComponent<Platform::MeshRenderer>()->SetEnabled(false);
    list.Build(w.world);
    // Six draws less Lit A and Glass far leaves Bent, Lit B, Bare and Glass near.
    EXPECT_EQ(list.Meshes().size(), 4u);
}

TEST_F(RenderListTest, ColourAndDeformationFollowTheSceneEveryBuild) {
    Platform::BulgeModifier* bulge = nullptr;
    Platform::MeshRenderer* tube = nullptr;
    w.Add("Scene", [&](Engine::World&) {
        tube = &Mesh("Tube", &meshes.tube, &materials.lit, {0, 0, 0});
        bulge = &Attach<Platform::BulgeModifier>(tube->GetGameObject());
        bulge->flatten = 0.5f;
        bulge->widen = 0.2f;
        bulge->halfSqueeze = 100;
        Mesh("Tooth", &meshes.tooth, &materials.lit, {1, 0, 0});
    });
    w.Load(0);
    // Returns a copy, so a draw can be kept while the list is built again. A missing mesh is
    // recorded as a failure and an empty draw comes back, which the assert on the mesh pointer
    // then catches.
    auto drawOf = [&](const Platform::Mesh& mesh) {
        for (const Engine::MeshDraw& d : list.Meshes())
            if (d.mesh == &mesh) return d;
        ADD_FAILURE() << "the mesh is not drawn";
        return Engine::MeshDraw{};
    };
    auto tubeDraw = [&] { return drawOf(meshes.tube); };
    auto toothDraw = [&] { return drawOf(meshes.tooth); };
    list.Build(w.world);
    ASSERT_EQ(tubeDraw().mesh, &meshes.tube);
    EXPECT_EQ(tubeDraw().deform, Platform::Vector3(1, 1, 1)) << "not squeezed yet";

    // Half-way squeezed (amount -100 against a half of 100): half the effect.
    bulge->amount.z = -100;
    // The tint belongs to this renderer alone, while the material is shared with the tooth. Red
    // becomes 1 * 0.5 and the other channels keep the material's new values, giving (0.5, 1, 0,
    // 1).
    tube->tint = {0.5f, 1, 1, 1};
    materials.lit.SetColor({1, 1, 0, 1});
    list.Build(w.world);
    const Engine::MeshDraw d = tubeDraw();
    // Half the effect of widen 0.2 is 1 + 0.1, and half of flatten 0.5 is 1 - 0.25. The z scale is
    // not touched.
    EXPECT_FLOAT_EQ(d.deform.x, 1.1f);
    EXPECT_FLOAT_EQ(d.deform.y, 0.75f);
    EXPECT_FLOAT_EQ(d.deform.z, 1.0f);
    EXPECT_EQ(d.color, (Color{0.5f, 1, 0, 1})) << "material colour times tint";
    EXPECT_EQ(toothDraw().color, (Color{1, 1, 0, 1})) << "the other user of the material changes too";
    EXPECT_EQ(toothDraw().deform, Platform::Vector3(1, 1, 1));
    // However deep the squeeze, the mesh keeps some height.
    bulge->amount.z = -1e9f;
    list.Build(w.world);
    // The height nears 1 - 0.5 = 0.5 however large the amount; 0.49 leaves room for rounding.
    EXPECT_GT(tubeDraw().deform.y, 0.49f);
    // The amount is still huge here, so the undeformed scale comes from the modifier being off.
    bulge->SetEnabled(false);
    list.Build(w.world);
    EXPECT_EQ(tubeDraw().deform, Platform::Vector3(1, 1, 1));
}

TEST_F(RenderListTest, CameraParticlesAndInterfaceAsDrawn) {
    Platform::Image* coin = nullptr;
    // An atlas of one sprite in a texture of one pixel.
    Platform::Texture texture;
    texture.Assign(1, 1, {255, 255, 255, 255});
    Platform::SpriteAtlas atlas;
    atlas.texture.Reset(&texture);
    atlas.sprites.push_back({"coin", {0.25f, 0.5f}, {0.75f, 1.0f}});
    w.Add("Scene", [&](Engine::World&) {
        auto& camera = Attach<Platform::Camera>(Object("Camera"));
        camera.fogStart = 10;
        camera.fogEnd = 20;
        camera.fogAmount = 3;  // beyond full
        // A field of view unlike the first camera's 60 shows which of the two was taken.
        Attach<Platform::Camera>(Object("Second Camera")).fieldOfView = 10;
        auto& stream = Attach<Platform::ParticleSystem>(Object("Stream"));
        stream.playOnAwake = true;
        Attach<Platform::ParticleSystem>(Object("Idle"));
        Platform::GameObject& canvasObject = Object("Canvas");
        auto& canvas = Attach<Platform::Canvas>(canvasObject);
        // The same as the screen width set below, so the canvas scale is 1 and layout units are
        // pixels.
        canvas.referenceWidth = 540;
        canvas.sprites.Reset(&atlas);
        Platform::GameObject& c = Object("Coin", &canvasObject);
        auto& rect = Attach<Platform::RectTransform>(c);
        // With both anchors in one corner the rectangle does not stretch, so sizeDelta is its
        // whole size: from (10, 20) to (10 + 100, 20 + 50) = (110, 70).
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0, 0};
        rect.sizeDelta = {100, 50};
        rect.anchoredPosition = {10, 20};
        coin = &Attach<Platform::Image>(c);
        coin->sprite = "coin";
        coin->color = {1, 1, 1, 1};
        Platform::GameObject& l = Object("Label", &canvasObject);
        Attach<Platform::RectTransform>(l);
        auto& text = Attach<Platform::Text>(l);
        text.text = "HI";
        text.color = {1, 1, 1, 1};
        text.fontSize = 20;
        text.alignment = Platform::TextAlignment::Right;
        // Created inactive: drawn, it would be a fourth entry in the interface list.
        Platform::GameObject& hidden = Object("Hidden", &canvasObject, false);
        Attach<Platform::RectTransform>(hidden);
        Attach<Platform::Image>(hidden).color = {1, 1, 1, 1};
    });
    w.world.SetScreenSize(540, 960);
    w.Load(0);
    Platform::Gui::Label({{0, 0}, {100, 20}}, "FPS", {});
    list.Build(w.world);

    const Engine::CameraView& view = list.View();
    ASSERT_TRUE(view.present);
    EXPECT_EQ(view.fieldOfView, 60) << "the first enabled camera";
    EXPECT_EQ(view.fog.start, 10);
    EXPECT_EQ(view.fog.end, 20);
    // The amount of 3 set on the camera is held to 1.
    EXPECT_EQ(view.fog.amount, 1);
    ASSERT_EQ(list.Particles().size(), 1u) << "only the playing emitter";
    EXPECT_NE(list.Particles()[0].seed, 0u);

    ASSERT_EQ(list.Ui().size(), 3u);
    const Engine::UiDraw& image = list.Ui()[0];
    EXPECT_EQ(image.shape, ShapeKind::Sprite);
    EXPECT_EQ(image.texture, &texture);
    EXPECT_EQ(image.uvMin, Platform::Vector2(0.25f, 0.5f));
    EXPECT_EQ(image.uvMax, Platform::Vector2(0.75f, 1.0f));
    EXPECT_EQ(image.rect.min, Platform::Vector2(10, 20));
    EXPECT_EQ(image.rect.max, Platform::Vector2(110, 70));
    // The same rectangle as the layout the event system uses.
    Platform::ScreenRect laid = coin->GetGameObject().GetComponent<Platform::RectTransform>()->ScreenRectangle();
    EXPECT_EQ(image.rect.min, laid.min);
    EXPECT_EQ(image.rect.max, laid.max);
    EXPECT_EQ(list.Ui()[1].shape, ShapeKind::Glyph);
    EXPECT_EQ(list.Ui()[1].text, "HI");
    // Right alignment arrives in the draw as the number 2.
    EXPECT_EQ(list.Ui()[1].horizontal, 2);
    EXPECT_EQ(list.Ui()[2].text, "FPS") << "the immediate-mode labels come last";

    // A name the atlas does not hold draws nothing; a built-in shape draws
    // without one.
    coin->SetSprite("no such sprite");
    list.Build(w.world);
    // The label and the immediate-mode text remain.
    EXPECT_EQ(list.Ui().size(), 2u);
    coin->SetSprite("round");
    list.Build(w.world);
    EXPECT_EQ(list.Ui()[0].shape, ShapeKind::Round);

    // Removing the camera leaves a view without one.
    Platform::Scenes::Find("Camera")->SetActive(false);
    // Both have to go, or the second camera would supply the view.
    Platform::Scenes::Find("Second Camera")->SetActive(false);
    list.Build(w.world);
    EXPECT_FALSE(list.View().present);
    // The immediate-mode labels are not part of this test's world, so they are cleared by hand to
    // keep "FPS" out of later tests.
    Engine::Gui::Clear();
}

// Fifty meshes mix two shapes and two materials: every fifth is glass, which makes 10 see-through
// and 40 lit draws, so both groups are sorted while the allocations are counted.
TEST_F(RenderListTest, AWarmBuildAllocatesNothing) {
    w.Add("Scene", [&](Engine::World&) {
        Attach<Platform::Camera>(Object("Camera"));
        for (int i = 0; i < 50; ++i) {
            Platform::Mesh* mesh = i % 2 ? &meshes.tooth : &meshes.cube;
            Mesh("M", mesh, i % 5 ? &materials.lit : &materials.glass, {0, 0, static_cast<float>(i)});
        }
        Attach<Platform::ParticleSystem>(Object("P")).playOnAwake = true;
    });
    w.Load(0);
    list.Build(w.world);
    // The builds before the count let the list's storage grow to the size this scene needs.
    list.Build(w.world);
    long allocations = 0;
    for (int i = 0; i < 10; ++i) {
        w.world.RunFrame();
        // Made after the frame has run, so that only what Build allocates is counted, and made
        // anew on each of the ten rounds.
        TestSupport::CountAllocations count;
        list.Build(w.world);
        allocations += count.Count();
    }
    EXPECT_EQ(allocations, 0);
}

}  // namespace
