// The pool sample: each release of the space key takes a PoolObjectMono (a
// new copy of the template while the pool is empty) and pools it again, which
// hides it, two seconds later; the next release reuses the one pooled first,
// and the pool is emptied when the controller goes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/content_loader.h"
#include "platform/input.h"
#include "samples/PoolController.h"
#include "samples/PoolObjectMono.h"
#include "services/Pool.h"
#include "tests/samples/SampleScene.h"

namespace SampleTest {
namespace {

namespace fs = std::filesystem;
using Template::Scripts::Pools::Pool;
using Template::Scripts::Samples::PoolObjectMono;

// The template carries a child, so a copy shows it is a whole object.
const std::map<std::string, std::string> kFiles = {
    {"build.json", R"({"scenes": [{"name": "Pool", "path": "scenes/pool.json"}]})"},
    {"scenes/pool.json", R"({"objects": [
        {"name": "System", "components": [{"type": "MonoDI"}]},
        {"name": "Controller", "components": [{"type": "PoolController", "poolObjectTemplate": "Template"}]},
        {"name": "Template", "position": [0, 2, 0], "components": [{"type": "PoolObjectMono"}],
         "children": [{"name": "Glow"}]}
    ]})"},
};

class PoolSample : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllKinds();
        Pool<PoolObjectMono>::ForceClearAll();
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("tp-pool-sample-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        for (const auto& [path, text] : kFiles) {
            fs::create_directories((dir / path).parent_path());
            std::ofstream(dir / path) << text;
        }
        content = std::make_unique<Engine::JsonContent>(dir.string(), world);
        world.SetContent(content.get());
        world.RequestLoad(0);
        world.RunFrame();
        ASSERT_EQ(world.ErrorCount(), 0);
        templ = Platform::Scenes::Find("Template")->GetComponent<PoolObjectMono>();
    }
    void TearDown() override {
        world.Shutdown();
        content.reset();
        fs::remove_all(dir);
    }

    // One frame in which the space key goes up.
    void ReleaseSpace() {
        Engine::InputEvents input;
        input.keysWentUp[static_cast<int>(Platform::Key::Space)] = true;
        world.SetInput(input);
        world.RunFrame();
        world.SetInput({});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.RunFrame();
    }
    // Every pooled-object component of the scene but the template's, in
    // creation order.
    std::vector<PoolObjectMono*> Made() const {
        std::vector<PoolObjectMono*> all;
        Platform::Scenes::FindAll(all, true);
        all.erase(std::remove(all.begin(), all.end(), templ), all.end());
        return all;
    }
    static bool Shown(PoolObjectMono* p) { return p->GetGameObject().ActiveInHierarchy(); }

    Engine::LogCapture log;
    fs::path dir;
    Engine::World world;
    std::unique_ptr<Engine::JsonContent> content;
    PoolObjectMono* templ = nullptr;
};

TEST_F(PoolSample, ThreeReleasesTakeThreeNewCopiesThatComeBackTwoSecondsLater) {
    // Half a second apart: all three are out at once.
    ReleaseSpace();
    Frames(29);
    ReleaseSpace();
    Frames(29);
    ReleaseSpace();
    std::vector<PoolObjectMono*> made = Made();
    ASSERT_EQ(made.size(), 3u);
    for (PoolObjectMono* p : made) {
        EXPECT_TRUE(Shown(p));
        EXPECT_EQ(p->GetGameObject().Name(), "Template");
        EXPECT_NE(p->GetGameObject().FindChild("Glow"), nullptr);
        EXPECT_EQ(p->GetGameObject().GetTransform().Position(), Platform::Vector3(0, 2, 0));
    }
    EXPECT_EQ(Pool<PoolObjectMono>::Count(), 0u);

    // The first went out 60 frames ago: it returns about 60 frames from now.
    Frames(57);
    EXPECT_TRUE(Shown(made[0]));
    Frames(4);
    EXPECT_FALSE(Shown(made[0]));
    EXPECT_TRUE(Shown(made[1]));
    Frames(30);
    EXPECT_FALSE(Shown(made[1]));
    EXPECT_TRUE(Shown(made[2]));
    Frames(30);
    EXPECT_FALSE(Shown(made[2]));
    EXPECT_EQ(Pool<PoolObjectMono>::Count(), 3u);
    // The template is never pooled or hidden.
    EXPECT_TRUE(Shown(templ));

    // The next release reuses the one pooled first, shown again, and makes
    // nothing new.
    ReleaseSpace();
    EXPECT_EQ(Made().size(), 3u);
    EXPECT_TRUE(Shown(made[0]));
    EXPECT_FALSE(Shown(made[1]));
    EXPECT_EQ(Pool<PoolObjectMono>::Count(), 2u);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

TEST_F(PoolSample, HoldingTheKeyTakesNothingUntilItIsReleased) {
    Engine::InputEvents held;
    held.keys[static_cast<int>(Platform::Key::Space)] = true;
    held.keysWentDown[static_cast<int>(Platform::Key::Space)] = true;
    world.SetInput(held);
    world.RunFrame();
    held.keysWentDown[static_cast<int>(Platform::Key::Space)] = false;
    world.SetInput(held);
    Frames(30);
    EXPECT_TRUE(Made().empty());
    ReleaseSpace();
    EXPECT_EQ(Made().size(), 1u);
}

TEST_F(PoolSample, TheControllerEmptiesThePoolWhenItGoes) {
    ReleaseSpace();
    Frames(125);
    ASSERT_EQ(Pool<PoolObjectMono>::Count(), 1u);
    world.Shutdown();
    EXPECT_EQ(Pool<PoolObjectMono>::Count(), 0u);
}

}  // namespace
}  // namespace SampleTest
