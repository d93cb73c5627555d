// Every level on every screen shape from a tall phone to a landscape window:
// the tube steered to its outermost position, and the outer lanes beside it,
// lie wholly inside the safe area of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "engine/host.h"
#include "engine/render_list.h"
#include "gameplay/PasteAnimation.h"
#include "gameplay/SwipeController.h"
#include "platform/rendering.h"
#include "tests/support/Authored.h"
#include "tests/support/ContentSession.h"

namespace {

namespace fs = std::filesystem;

// A screen, and what covers its edges, in real pixels (a notch or a status
// bar at the top, the home bar at the bottom of a phone held upright).
struct Screen {
    int width, height;
    float top, bottom;
};

constexpr Screen kScreens[] = {
    {360, 800, 24, 0},   {390, 844, 47, 34}, {412, 915, 24, 0},  {1080, 2400, 80, 0},
    {768, 1024, 20, 20}, {1280, 720, 0, 0},  {1920, 1080, 0, 0}, {540, 960, 0, 0},
};

// A mesh's outline in its own space: its vertices.
std::vector<glm::vec3> Outline(const Platform::Mesh* mesh) {
    std::vector<glm::vec3> points;
    if (mesh)
        for (const Platform::MeshVertex& v : mesh->Vertices()) points.push_back(glm::make_vec3(v.position));
    return points;
}

struct Box {
    Platform::Vector2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    void Add(Platform::Vector2 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

class Framing {
public:
    Framing(const glm::mat4& viewProj, int width, int height) : _viewProj(viewProj), _w(width), _h(height) {}

    // The picture's pixels (bottom-left origin) of a renderer's mesh, from
    // points of its outline in its own space.
    void AddMesh(const Platform::MeshRenderer& r, Box& box) const {
        const Platform::Material* m = r.SharedMaterial();
        bool bends = m && (m->shader == "bend" || m->shader == "bend-unlit");
        glm::mat4 world = r.GetTransform().LocalToWorld();
        for (glm::vec3 point : Outline(r.mesh.Get())) {
            Platform::Vector3 p = glm::vec3(world * glm::vec4(point, 1));
            if (bends) p = Engine::Bent(p, *m);
            box.Add(ToScreen(p));
        }
    }

private:
    Platform::Vector2 ToScreen(Platform::Vector3 p) const {
        glm::vec4 c = _viewProj * glm::vec4(p, 1);
        return {(c.x / c.w * 0.5f + 0.5f) * static_cast<float>(_w), (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(_h)};
    }
    glm::mat4 _viewProj;
    int _w, _h;
};

void AddRenderers(const Platform::GameObject& object, const Framing& framing, Box& box) {
    if (!object.ActiveInHierarchy() || object.Name() == "Camera Rig") return;
    if (auto* r = object.GetComponent<Platform::MeshRenderer>(); r && r->IsActiveAndEnabled()) framing.AddMesh(*r, box);
    for (const Platform::GameObject* child : object.Children()) AddRenderers(*child, framing, box);
}

// The build indices of the levels (every scene after the boot scene).
std::vector<int> Levels() {
    std::vector<int> levels;
    auto build = nlohmann::json::parse(TestSupport::ReadAll(fs::path(TP_CONTENT_DIR) / "build.json"));
    for (int i = 1; i < static_cast<int>(build["scenes"].size()); ++i) levels.push_back(i);
    return levels;
}

class LevelFraming : public ::testing::TestWithParam<int> {
protected:
    fs::path data = fs::temp_directory_path() / ("tp-framing-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(data); }
    void TearDown() override { fs::remove_all(data); }
};

TEST_P(LevelFraming, TheTubeOnItsOutermostLaneAndTheOuterLanesStayInTheSafeArea) {
    const int scene = GetParam();
    TestSupport::ContentSession run(data, 1, "", scene);
    ASSERT_TRUE(run.StepUntil([] { return Platform::Scenes::Find("Tube") != nullptr; }, 10));
    Platform::GameObject* tube = Platform::Scenes::Find("Tube");
    auto* steering = tube->GetComponent<Project::Scripts::ToothPaste::SwipeController>();
    ASSERT_NE(steering, nullptr);
    Platform::GameObject* jaw = Platform::Scenes::Find("Jaw");
    ASSERT_NE(jaw, nullptr);
    const float minX = TestSupport::Authored<float>(*steering, "_minX");
    const float maxX = TestSupport::Authored<float>(*steering, "_maxX");

    for (const Screen& s : kScreens) {
        SCOPED_TRACE("level scene " + std::to_string(scene) + " at " + std::to_string(s.width) + "x" +
                     std::to_string(s.height));
        Engine::ScreenScale scale(s.width, s.height);
        Engine::World& world = run.GetWorld();
        world.SetScreenSize(scale.GameWidth(), scale.GameHeight());
        world.SetSafeAreaInsets({0, s.bottom * scale.Scale(), 0, s.top * scale.Scale()});
        const float gameW = static_cast<float>(scale.GameWidth()), gameH = static_cast<float>(scale.GameHeight());

        for (float side : {-1.0f, 1.0f}) {
            // Just inside the band the steering allows.
            Platform::Vector3 p = tube->GetTransform().Position();
            p.x = side > 0 ? maxX - 1e-3f : minX + 1e-3f;
            tube->GetTransform().SetPosition(p);
            run.Frames(1);
            Engine::RenderList list;
            list.Build(world);
            ASSERT_TRUE(list.View().present);
            Framing framing(Engine::Projection(list.View(), gameW / gameH) * Engine::ViewMatrix(list.View()),
                            scale.GameWidth(), scale.GameHeight());
            const float top = gameH - s.top * scale.Scale(), bottom = s.bottom * scale.Scale();

            Box tubeBox;
            AddRenderers(*tube, framing, tubeBox);
            EXPECT_GE(tubeBox.min.x, 0) << "tube on the " << (side < 0 ? "left" : "right");
            EXPECT_LE(tubeBox.max.x, gameW) << "tube on the " << (side < 0 ? "left" : "right");
            EXPECT_GE(tubeBox.min.y, bottom);
            EXPECT_LE(tubeBox.max.y, top);

            // The outermost tooth of each row from the tube to 12 units ahead.
            float tubeZ = tube->GetTransform().Position().z;
            Box lanes;
            for (const Platform::GameObject* tooth : jaw->Children()) {
                Platform::Vector3 at = tooth->GetTransform().Position();
                if (at.z < tubeZ || at.z > tubeZ + 12 || std::fabs(at.x) < maxX - 1.0f) continue;
                AddRenderers(*tooth, framing, lanes);
            }
            EXPECT_GE(lanes.min.x, 0) << "outer lanes with the tube on the " << (side < 0 ? "left" : "right");
            EXPECT_LE(lanes.max.x, gameW) << "outer lanes with the tube on the " << (side < 0 ? "left" : "right");
        }
    }
}

// Two seconds before the tube reaches a hole, at the level's speed and in
// the hole's lane, the hole's mouth shows above the tooth in front of it
// (on a tall phone, where the view reaches the least far above the track).
TEST_P(LevelFraming, EveryHoleShowsOverTheToothInFrontTwoSecondsAhead) {
    TestSupport::ContentSession run(data, 1, "", GetParam());
    ASSERT_TRUE(run.StepUntil([] { return Platform::Scenes::Find("Tube") != nullptr; }, 10));
    Platform::GameObject* tube = Platform::Scenes::Find("Tube");
    const float speed = tube->GetComponent<Project::Scripts::ToothPaste::PasteAnimation>()->speed;
    Platform::GameObject* jaw = Platform::Scenes::Find("Jaw");
    ASSERT_NE(jaw, nullptr);
    Engine::World& world = run.GetWorld();
    Engine::ScreenScale scale(390, 844);
    world.SetScreenSize(scale.GameWidth(), scale.GameHeight());
    int holes = 0;
    for (const Platform::GameObject* hole : jaw->Children()) {
        const Platform::GameObject* mouth = hole->FindChild("Cavity");
        if (!mouth) continue;
        Platform::Vector3 at = hole->GetTransform().Position();
        // The tooth of the row before, in the same lane (if any).
        const Platform::GameObject* front = nullptr;
        for (const Platform::GameObject* tooth : jaw->Children()) {
            Platform::Vector3 t = tooth->GetTransform().Position();
            if (std::fabs(t.x - at.x) < 0.1f && t.z < at.z && (!front || t.z > front->GetTransform().Position().z))
                front = tooth;
        }
        // Behind a saw or another hole the lane's danger shows already.
        if (!front || front->FindChild("Cavity") || front->Name().rfind("Saw", 0) == 0) continue;
        Platform::Vector3 p = tube->GetTransform().Position();
        tube->GetTransform().SetPosition({at.x, p.y, at.z - 2 * speed});
        run.Frames(1);
        Engine::RenderList list;
        list.Build(world);
        Framing framing(Engine::Projection(list.View(), static_cast<float>(scale.GameWidth()) / scale.GameHeight()) *
                            Engine::ViewMatrix(list.View()),
                        scale.GameWidth(), scale.GameHeight());
        Box mouthBox, frontBox;
        AddRenderers(*mouth, framing, mouthBox);
        AddRenderers(*front, framing, frontBox);
        EXPECT_GT(mouthBox.max.y, frontBox.max.y + 2) << hole->Name() << " hides behind " << front->Name();
        EXPECT_LT(mouthBox.max.y, static_cast<float>(scale.GameHeight())) << hole->Name() << " is in the picture";
        ++holes;
    }
    SCOPED_TRACE(std::to_string(holes) + " holes looked at");
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelFraming, ::testing::ValuesIn(Levels()));

}  // namespace
