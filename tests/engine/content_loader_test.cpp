// The content loader on well-formed content: every value kind, defaults,
// prefab instances with overrides and relative references, shared assets and
// the file cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/content_loader.h"
#include "engine/log.h"
#include "tests/engine/content_test_kinds.h"

namespace {

using ContentTest::Mood;
using ContentTest::Probe;
using ContentTest::Settings;
using Platform::GameObject;

// Builds scenes and prefabs from the good fixture into an Engine::World and compares the resulting
// objects with literal values that mirror the fixture's JSON. The fixture class owns a log, a
// world and a loader; a test builds a scene by its index, finds roots by name, and reads the Probe
// and Settings fields from there. The kinds have to be registered before anything is built. The
// cache test stands apart: it loads through the World's own requests, on a temporary copy it can
// spoil. A value changed in the fixture needs its expectation changed here.
const std::string kGood = std::string(TP_FIXTURES_DIR) + "/content/good";

// Returns the first root of that name, so a second one with the same name would stay hidden. Null
// when there is none, which is why the callers assert before they dereference.
GameObject* Root(Engine::World& world, const std::string& name) {
    for (GameObject* r : world.Roots())
        if (r->Name() == name) return r;
    return nullptr;
}

// Keeps the component order, so an index here is the position among the object's probes; other
// kinds fail the cast and are skipped. The pointers are borrowed from the object.
std::vector<Probe*> Probes(const GameObject& o) {
    std::vector<Probe*> out;
    for (const auto& c : o.Components())
        if (auto* p = dynamic_cast<Probe*>(c.get())) out.push_back(p);
    return out;
}

class JsonContentTest : public ::testing::Test {
protected:
    // Runs before each test but after the members below are constructed, so the loader already
    // exists when the kinds are registered. It also runs again for every test in the process, so
    // registering has to bear repetition.
    void SetUp() override { ContentTest::RegisterKinds(); }

    // Builds a scene of the good fixture and expects no error line.
    void Build(int index) {
        // A failed ASSERT leaves only this helper, not the test that called it; the null checks on
        // the roots are what stop the test then.
        ASSERT_TRUE(content.BuildScene(index));
        EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }

    // Order matters: members are destroyed from the bottom up, so the content goes before the
    // world it was given, and the log outlives both.
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content{kGood, world};
};

TEST_F(JsonContentTest, ReadsTheBuildListInOrder) {
    ASSERT_EQ(content.BuildList().size(), 2u);
    EXPECT_EQ(content.BuildList()[0].name, "Boot");
    EXPECT_EQ(content.BuildList()[0].path, "scenes/boot.json");
    EXPECT_EQ(content.BuildList()[1].name, "Level 1");
    EXPECT_EQ(content.BuildList()[1].path, "scenes/level_1.json");
}

TEST_F(JsonContentTest, LoadsEveryValueKind) {
    Build(1);
    GameObject* system = Root(world, "System");
    GameObject* tube = Root(world, "Tube");
    GameObject* finish = Root(world, "Finish");
    ASSERT_TRUE(system && tube && finish);
    GameObject* stream = tube->FindPath("Body/Stream");
    ASSERT_NE(stream, nullptr);

    std::vector<Probe*> probes = Probes(*system);
    ASSERT_EQ(probes.size(), 2u);
    const Probe& p = *probes[0];
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, -42);
    EXPECT_FLOAT_EQ(p.speed, 2.25f);
    EXPECT_EQ(p.label, "hello");
    EXPECT_EQ(p.offset, Platform::Vector2(1, 2));
    EXPECT_EQ(p.target, Platform::Vector3(3, 4, 5));
    // The 255.0f keeps the division in floating point, about 0.502; with a plain 255 it would be
    // an integer 0.
    EXPECT_EQ(p.tint, (Platform::Color{1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f}));
    EXPECT_EQ(p.mood, Mood::Sleepy);
    // A four-byte store of 5 into the one-byte mood would, on a little-endian machine, write a
    // zero over this neighbour.
    EXPECT_EQ(p.canary, 0xA5);
    EXPECT_EQ(p.numbers, (std::vector<std::int32_t>{1, 2, 3}));
    // Forward references: Tube and Finish come after System in the file.
    EXPECT_EQ(p.particles.Get(), stream->GetComponent<Platform::ParticleSystem>());
    ASSERT_EQ(p.allParticles.size(), 3u);
    EXPECT_EQ(p.allParticles[0].Get(), stream->GetComponent<Platform::ParticleSystem>());
    EXPECT_EQ(p.allParticles[1].Get(), finish->GetComponent<Platform::ParticleSystem>());
    // An empty entry keeps its place in the list, so the size is 3 and not 2.
    EXPECT_TRUE(p.allParticles[2].IsEmpty());
    EXPECT_EQ(p.follow.Get(), tube);
    ASSERT_TRUE(p.settings);
    EXPECT_EQ(p.settings->label, "dirty");

    const Probe& q = *probes[1];
    EXPECT_EQ(q.mood, Mood::Angry);  // by its number
    EXPECT_EQ(q.canary, 0xA5);
    EXPECT_EQ(q.tint, (Platform::Color{0.25f, 0.5f, 1.0f, 1.0f}));
    EXPECT_TRUE(q.settings.IsEmpty());
    // The class default is {9}, so an empty list shows that the file's value replaced it and was
    // not appended.
    EXPECT_TRUE(q.numbers.empty());

    EXPECT_FLOAT_EQ(stream->GetComponent<Platform::ParticleSystem>()->emissionRate, 20);
    EXPECT_EQ(finish->GetComponent<Platform::ParticleSystem>()->startColor, (Platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(system->Tag(), "Respawn");
    EXPECT_EQ(finish->Tag(), "FinishLevel");
    EXPECT_FALSE(finish->ActiveSelf());
    EXPECT_TRUE(tube->ActiveSelf());
    const Platform::Transform& t = tube->GetTransform();
    EXPECT_EQ(t.LocalPosition(), Platform::Vector3(0, 1, 2));
    EXPECT_EQ(t.LocalScale(), Platform::Vector3(2, 2, 2));
    EXPECT_NEAR(t.LocalEulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(JsonContentTest, FieldsNotGivenKeepTheClassDefaults) {
    Build(0);
    GameObject* system = Root(world, "System");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(Probes(*system).size(), 1u);
    const Probe& p = *Probes(*system)[0];
    // Comparing with a default-constructed Probe, not with literals, lets the class defaults
    // change without touching this test.
    const Probe fresh;
    EXPECT_EQ(p.flag, fresh.flag);
    EXPECT_EQ(p.count, fresh.count);
    EXPECT_EQ(p.speed, fresh.speed);
    EXPECT_EQ(p.label, fresh.label);
    EXPECT_EQ(p.offset, fresh.offset);
    EXPECT_EQ(p.target, fresh.target);
    EXPECT_EQ(p.tint, fresh.tint);
    EXPECT_EQ(p.mood, fresh.mood);
    EXPECT_EQ(p.numbers, fresh.numbers);
    EXPECT_TRUE(p.particles.IsEmpty());
    EXPECT_TRUE(p.settings.IsEmpty());
    EXPECT_EQ(system->GetTransform().LocalScale(), Platform::Vector3(1, 1, 1));
}

// Two instances of one prefab: B shows the prefab's own values, A the overridden ones. What A does
// not override, such as count, must equal B's.
TEST_F(JsonContentTest, PrefabInstancesResolveRelativeReferencesAndTakeOverrides) {
    Build(1);
    GameObject* a = Root(world, "Tooth A");
    GameObject* b = Root(world, "Tooth B");
    ASSERT_TRUE(a && b);
    Probe* pa = a->GetComponent<Probe>();
    Probe* pb = b->GetComponent<Probe>();
    ASSERT_TRUE(pa && pb);

    // Paths in the prefab are relative to each instance's own root.
    EXPECT_EQ(pb->follow.Get(), b);
    EXPECT_EQ(pb->particles.Get(), b->FindPath("Crown/Sparkle")->GetComponent<Platform::ParticleSystem>());
    EXPECT_EQ(pb->settings->label, "dirty");
    // The class default is 3, so 10 can only have come from content.
    EXPECT_EQ(pb->count, 10);
    EXPECT_EQ(pb->mood, Mood::Calm);

    // Overrides replace the prefab's values; their paths are relative to the
    // instance too.
    EXPECT_EQ(pa->settings->label, "clean");
    EXPECT_EQ(pa->mood, Mood::Angry);
    EXPECT_EQ(pa->particles.Get(), a->FindChild("Crown")->GetComponent<Platform::ParticleSystem>());
    EXPECT_EQ(pa->follow.Get(), a);
    EXPECT_EQ(pa->count, 10);
    // Reading both instances shows that A's override, two levels down, did not leak into the
    // prefab B is built from.
    EXPECT_FLOAT_EQ(a->FindPath("Crown/Sparkle")->GetComponent<Platform::ParticleSystem>()->emissionRate, 3);
    EXPECT_FLOAT_EQ(b->FindPath("Crown/Sparkle")->GetComponent<Platform::ParticleSystem>()->emissionRate, 8);

    // The instance's attributes replace the prefab root's; the rest stays.
    EXPECT_EQ(a->GetTransform().LocalPosition(), Platform::Vector3(5, 0, 0));
    EXPECT_EQ(a->Tag(), "Tooth");
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());

    // Extra children of an instance are written in the scene, so their paths
    // start at the scene roots.
    GameObject* extra = b->FindChild("Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetComponent<Probe>()->follow.Get(), a->FindChild("Crown"));
}

// Each field below pins one layer. The follow reference comes from the innermost prefab and must
// still mean that instance's root, the molar, not the jaw around it.
TEST_F(JsonContentTest, TheOutermostOverrideOfANestedPrefabWins) {
    Build(1);
    GameObject* jaw = Root(world, "Jaw");
    ASSERT_NE(jaw, nullptr);
    GameObject* molar = jaw->FindChild("Molar");
    ASSERT_NE(molar, nullptr);
    Probe* p = molar->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 30);            // the scene's override
    EXPECT_EQ(p->label, "molar");       // the jaw prefab's override
    EXPECT_EQ(p->follow.Get(), molar);  // the tooth prefab's own value
}

TEST_F(JsonContentTest, AssetsAreLoadedOnceAndShared) {
    Build(1);
    Platform::Asset* dirty = content.LoadAsset("assets/dirty.json");
    Platform::Asset* clean = content.LoadAsset("assets/./clean.json");
    ASSERT_TRUE(dirty && clean);
    // Every spelling of one path is the one asset.
    for (const char* same : {"assets//clean.json", "./assets/clean.json", "assets/x/../clean.json"})
        EXPECT_EQ(content.LoadAsset(same), clean) << same;
    EXPECT_EQ(dirty->Path(), "assets/dirty.json");
    EXPECT_EQ(clean->Path(), "assets/clean.json");
    ASSERT_NE(dirty->Class(), nullptr);
    EXPECT_EQ(dirty->Class()->name, "ContentSettings");
    EXPECT_EQ(Root(world, "Tooth B")->GetComponent<Probe>()->settings.Get(), dirty);
    EXPECT_EQ(Root(world, "Tooth A")->GetComponent<Probe>()->settings.Get(), clean);

    // These casts are unchecked, so both files have to stay of kind ContentSettings. TestConfig
    // below goes through dynamic_cast, which gives null for another kind.
    auto* d = static_cast<Settings*>(dirty);
    auto* c = static_cast<Settings*>(clean);
    EXPECT_EQ(d->level, 2);
    EXPECT_EQ(c->level, 7);  // default
    EXPECT_EQ(d->tint, (Platform::Color{0.5f, 0.25f, 0.0f, 1.0f}));
    // Assets that point at each other are fine.
    EXPECT_EQ(d->next.Get(), c);
    EXPECT_EQ(c->next.Get(), d);

    // A bare name is looked up under resources/.
    auto* config = dynamic_cast<Settings*>(content.LoadAsset("TestConfig"));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->label, "by name");
    EXPECT_EQ(config->Path(), "resources/TestConfig.json");
    EXPECT_EQ(content.LoadAsset("resources/TestConfig.json"), config);
    // Build checked the log before the LoadAsset calls above, so it is checked again here.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

TEST_F(JsonContentTest, BuildPrefabMakesAnUnwokenTreeUnderItsParent) {
    GameObject& holder = world.NewObject("Holder", nullptr);
    // The counter is static and is not reset between tests, so only differences from this value
    // mean anything.
    int awakesBefore = Probe::awakes;
    GameObject* tooth = content.BuildPrefab("prefabs/tooth.json", &holder);
    ASSERT_NE(tooth, nullptr);
    EXPECT_EQ(tooth->Parent(), &holder);
    EXPECT_EQ(tooth->Name(), "Tooth");
    Probe* p = tooth->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->follow.Get(), tooth);
    EXPECT_EQ(Probe::awakes, awakesBefore);
    // Activating the holder reaches the prefab below it; the count rises by one, for the tooth's
    // single Probe.
    world.Activate(holder);
    EXPECT_EQ(Probe::awakes, awakesBefore + 1);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
}

// Loading through the World, twice (a replay), from a copy of the fixture
// whose files are spoilt after the first load: the second load must come
// from the parsed files kept in memory.
TEST(JsonContentCache, ReplayingASceneDoesNotReadItsFilesAgain) {
    // A plain TEST has no SetUp, so it registers the kinds itself.
    ContentTest::RegisterKinds();
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side apart. The directory is cleared
    // first because copying onto existing files is an error by default.
    fs::path dir = fs::temp_directory_path() / ("tp-content-cache-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(kGood, dir, fs::copy_options::recursive);

    Engine::LogCapture log;
    {
        Engine::World world;
        Engine::JsonContent content(dir.string(), world);
        world.SetContent(&content);
        world.RequestLoad(1);
        world.RunFrame();
        ASSERT_NE(Root(world, "System"), nullptr);
        int awakes = Probe::awakes;

        // None of these is valid JSON any more, so reading a scene, prefab or asset file again
        // would fail. Each temporary stream closes at the end of its statement, so the text is
        // written before the next load.
        for (const char* file : {"scenes/level_1.json", "prefabs/tooth.json", "assets/dirty.json"})
            std::ofstream(dir / file, std::ios::trunc) << "{ spoilt";
        world.RequestLoad(1);
        world.RunFrame();
        // Looked up afresh, since the replay makes new objects and the earlier pointers no longer
        // count.
        GameObject* system = Root(world, "System");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->GetComponent<Probe>()->settings->label, "dirty");
        // A first scene simply left standing would pass the label check too; the extra awakes rule
        // that out.
        EXPECT_GT(Probe::awakes, awakes);  // the replay woke the new objects
        EXPECT_EQ(world.ErrorCount(), 0);
        // Shut down while the content the world points to still exists: it is declared later, so
        // it is destroyed first.
        world.Shutdown();
    }
    // Counted after the block, so errors logged during teardown are included.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0);
    fs::remove_all(dir);
}

}  // namespace
