// Platform::Scenes::Instantiate of a scene object: the copy is built again
// from the content it came from, references into the original land in the
// copy, it takes the original's current state, and objects that were not
// built from content are refused with an error line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/content_loader.h"
#include "engine/log.h"
#include "platform/scene.h"
#include "tests/engine/content_test_kinds.h"
#include "tests/support/TestScene.h"

namespace {

namespace fs = std::filesystem;
using ContentTest::Probe;
using Platform::GameObject;

// Other and Template/Inner carry particle systems so that references to them
// can be told apart; Holder is a parent for copies.
const std::map<std::string, std::string> kFiles = {
    {"build.json", R"({"scenes": [{"name": "Level", "path": "scenes/level.json"}]})"},
    {"scenes/level.json", R"({"objects": [
        {"name": "Other", "components": [{"type": "ParticleSystem"}]},
        {"name": "Holder", "position": [10, 0, 0]},
        {"name": "Group", "children": [
          {"name": "Template", "position": [1, 2, 3], "components": [
            {"type": "ContentProbe", "count": 5, "follow": "Group/Template/Inner",
             "particles": "Group/Template/Inner", "allParticles": ["Other", "Group/Template/Inner"]}
          ], "children": [{"name": "Inner", "components": [{"type": "ParticleSystem"}]}]}
        ]},
        {"name": "Hidden", "active": false, "components": [{"type": "ContentProbe"}]},
        {"prefab": "prefabs/tooth.json", "name": "Placed", "override": {"ContentProbe": {"count": 42}}}
    ]})"},
    {"prefabs/tooth.json", R"({"root": {"name": "Tooth", "components": [
        {"type": "ContentProbe", "follow": ".", "particles": "Crown", "count": 10}
      ], "children": [{"name": "Crown", "components": [{"type": "ParticleSystem"}]}]}})"},
};

class InstantiateObject : public ::testing::Test {
protected:
    void SetUp() override {
        ContentTest::RegisterKinds();
        world.SetContent(&content);
        world.RequestLoad(0);
        world.RunFrame();
        ASSERT_EQ(world.ErrorCount(), 0);
    }
    void TearDown() override { world.Shutdown(); }

    static std::string WriteFiles() {
        static int serial = 0;
        fs::path dir = fs::temp_directory_path() /
                       ("tp-instantiate-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir);
        for (const auto& [path, text] : kFiles) {
            fs::create_directories((dir / path).parent_path());
            std::ofstream(dir / path) << text;
        }
        return dir.string();
    }

    std::string dir = WriteFiles();
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content{dir, world};

public:
    ~InstantiateObject() override { fs::remove_all(dir); }
};

TEST_F(InstantiateObject, ACopyIsBuiltAgainWithItsOwnInsideAndTheSceneOutside) {
    GameObject* original = Platform::Scenes::Find("Group/Template");
    ASSERT_NE(original, nullptr);
    Probe* authored = original->GetComponent<Probe>();
    // Changed at run time: the copy's fields are the authored ones, its
    // name, place and flag those of the original now.
    authored->count = 99;
    original->SetName("Renamed");
    original->GetTransform().SetLocalPosition({4, 5, 6});
    int awakes = Probe::awakes;

    GameObject* copy = Platform::Scenes::Instantiate(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->Name(), "Renamed");
    EXPECT_EQ(copy->GetTransform().LocalPosition(), Platform::Vector3(4, 5, 6));
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(Probe::awakes, awakes + 1);

    Probe* p = copy->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    GameObject* inner = copy->FindChild("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, original->FindChild("Inner"));
    EXPECT_EQ(p->count, 5);
    EXPECT_EQ(p->follow.Get(), inner);
    EXPECT_EQ(p->particles.Get(), inner->GetComponent<Platform::ParticleSystem>());
    ASSERT_EQ(p->allParticles.size(), 2u);
    EXPECT_EQ(p->allParticles[0].Get(), Platform::Scenes::Find("Other")->GetComponent<Platform::ParticleSystem>());
    EXPECT_EQ(p->allParticles[1].Get(), inner->GetComponent<Platform::ParticleSystem>());
    // The original is untouched.
    EXPECT_EQ(authored->count, 99);
    EXPECT_EQ(authored->follow.Get(), original->FindChild("Inner"));

    // A copy of the copy, under a parent, still points into itself.
    GameObject* holder = Platform::Scenes::Find("Holder");
    GameObject* second = Platform::Scenes::Instantiate(*copy, holder);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), holder);
    EXPECT_EQ(second->GetComponent<Probe>()->follow.Get(), second->FindChild("Inner"));
    EXPECT_EQ(world.ErrorCount(), 0);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

TEST_F(InstantiateObject, PrefabInstancesAreCopiedWithTheirOverrides) {
    GameObject* placed = Platform::Scenes::Find("Placed");
    GameObject* made = Platform::Scenes::Instantiate("prefabs/tooth.json");
    ASSERT_TRUE(placed && made);
    made->GetComponent<Probe>()->count = 7;

    struct Case {
        const char* name;
        GameObject* original;
        int count;
    };
    for (const Case& c : {Case{"placed in the scene", placed, 42}, Case{"made by code", made, 10}}) {
        SCOPED_TRACE(c.name);
        GameObject* copy = Platform::Scenes::Instantiate(*c.original);
        ASSERT_NE(copy, nullptr);
        Probe* p = copy->GetComponent<Probe>();
        EXPECT_EQ(p->count, c.count);
        EXPECT_EQ(p->follow.Get(), copy);
        EXPECT_EQ(p->particles.Get(), copy->FindChild("Crown")->GetComponent<Platform::ParticleSystem>());
    }
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

TEST_F(InstantiateObject, TheCopyIsAsActiveAsTheOriginalIsNow) {
    GameObject* hidden = Platform::Scenes::Find("Hidden");
    GameObject* shown = Platform::Scenes::Find("Group/Template");
    ASSERT_TRUE(hidden && shown);
    struct Case {
        const char* name;
        GameObject* original;
        bool active;
    };
    // Hidden is written inactive and shown at run time; Template the other way.
    const Case cases[] = {{"written inactive, shown since", hidden, true},
                          {"written active, hidden since", shown, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.original->SetActive(c.active);
        int awakes = Probe::awakes;
        GameObject* copy = Platform::Scenes::Instantiate(*c.original);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ActiveSelf(), c.active);
        EXPECT_EQ(copy->ActiveInHierarchy(), c.active);
        // Awake runs once, and only for an active copy.
        EXPECT_EQ(Probe::awakes, awakes + (c.active ? 1 : 0));
        if (!c.active) {
            copy->SetActive(true);
            EXPECT_EQ(Probe::awakes, awakes + 1);
        }
    }
}

TEST_F(InstantiateObject, ObjectsNotBuiltFromTheirOwnContentAreRefused) {
    GameObject& created = Platform::Scenes::CreateObject("Made In Code");
    GameObject* crown = Platform::Scenes::Find("Placed/Crown");
    ASSERT_NE(crown, nullptr);
    struct Case {
        const char* name;
        GameObject* original;
        const char* message;
    };
    const Case cases[] = {
        {"created by code", &created, "cannot copy \"Made In Code\": it was not built from content"},
        {"inside a prefab instance", crown,
         "cannot copy \"Placed/Crown\": it is part of a prefab instance (prefabs/tooth.json)"},
    };
    std::size_t roots = world.Roots().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_EQ(Platform::Scenes::Instantiate(*c.original), nullptr);
        ASSERT_EQ(log.Count(Platform::LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(c.message)) << log.Lines()[0].text;
    }
    EXPECT_EQ(world.Roots().size(), roots);
    // A refusal is the caller's mistake, not bad content.
    EXPECT_EQ(world.ErrorCount(), 0);
}

TEST_F(InstantiateObject, ANewObjectInTheSlotOfAGoneOneIsNotMistakenForIt) {
    GameObject* hidden = Platform::Scenes::Find("Hidden");
    ASSERT_NE(hidden, nullptr);
    std::uint32_t slot = hidden->Slot();
    Platform::Scenes::Destroy(*hidden);
    world.RunFrame();
    GameObject& created = Platform::Scenes::CreateObject("Made In Code");
    ASSERT_EQ(created.Slot(), slot) << "the test needs the freed slot to be reused";
    log.Clear();
    EXPECT_EQ(Platform::Scenes::Instantiate(created), nullptr);
    EXPECT_TRUE(log.Contains("it was not built from content"));
}

// Content that cannot build an object again (scenes made in code) says so.
TEST(InstantiateObjectFromCode, IsRefusedByContentThatCannotCopy) {
    Engine::LogCapture log;
    TestSupport::World w;
    int scene = w.Add("Code", [](Engine::World&) { TestSupport::Object("Built In Code"); });
    w.Load(scene);
    GameObject* built = Platform::Scenes::Find("Built In Code");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(Platform::Scenes::Instantiate(*built), nullptr);
    EXPECT_TRUE(log.Contains("cannot copy \"Built In Code\": this content cannot copy objects"));
    w.world.Shutdown();
}

}  // namespace
