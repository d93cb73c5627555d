// Teeth configurations: what a tooth shows, how it switches grade, and how
// the nested records of the teeth and pickup assets are authored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/content_loader.h"
#include "engine/log.h"
#include "gameplay/Collectable.h"
#include "gameplay/TeethValList.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Project::Scripts::Teeth::Teeth;
using Project::Scripts::Teeth::TeethCheck;

// Tests compare materials and configurations by address, so they check which asset a tooth refers
// to, not whether two assets look alike.
class TeethCheckTest : public LevelTest {
protected:
    // Reads the renderer on the tooth's own object. It must have one, because the result of
    // GetComponent is used without a null check.
    Platform::Material* Shown(const TeethCheck& tooth) const {
        return tooth.GetGameObject().GetComponent<Platform::MeshRenderer>()->SharedMaterial();
    }
};

TEST_F(TeethCheckTest, StartPhaseShowsTheConfiguredMaterial) {
    Teeth& dirty = configs.Make(HealthLevel::Medium);
    TeethCheck* tooth = nullptr;
    // The tooth is built inside the load callback, so the pointer is set only once Load has run;
    // the configuration is made beforehand and captured by reference.
    Load([&] { tooth = &MakeTooth("Tooth", dirty); });
    EXPECT_EQ(Shown(*tooth), dirty.teethVariables.teethColor.Get());
    // The tooth's own material reference must agree with the renderer, so both are checked against
    // the configuration.
    EXPECT_EQ(tooth->teethMath.Get(), dirty.teethVariables.teethColor.Get());
}

TEST_F(TeethCheckTest, ChangeConfigTakesTheFirstOfTheGradeOrKeepsTheTooth) {
    Teeth& dirty = configs.Make(HealthLevel::Medium);
    Teeth& bad = configs.Make(HealthLevel::Bad);
    Teeth& healthy1 = configs.Make(HealthLevel::Healthy);
    Teeth& healthy2 = configs.Make(HealthLevel::Healthy);
    Teeth& saw = configs.Make(HealthLevel::Saw);
    // The order and the gap both matter: two Healthy entries show that the first match wins, the
    // missing Medium gives a search without a result, and Saw is present so that keeping the old
    // configuration cannot be put down to an absent entry.
    auto& list = configs.List({&bad, &healthy1, &healthy2, &saw});  // no Medium
    struct Case {
        HealthLevel asked;
        const Teeth* expected;
    };
    // A null result is never expected: where nothing is chosen the tooth keeps dirty, the
    // configuration it had before the call. Asking for Saw therefore ends with dirty although the
    // list holds saw.
    const Case cases[] = {
        {HealthLevel::Healthy, &healthy1},  // the first of two, in list order
        {HealthLevel::Bad, &bad},
        {HealthLevel::Saw, &dirty},     // never searched
        {HealthLevel::Medium, &dirty},  // none in the list
    };
    TeethCheck* tooth = nullptr;
    Load([&] { tooth = &MakeTooth("Tooth", dirty, &list); });
    auto* renderer = tooth->GetGameObject().GetComponent<Platform::MeshRenderer>();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.asked));
        // Each case starts again from dirty, since the one before may have left healthy1 or bad in
        // place. Clearing the renderer as well means the material check passes only if
        // ChangeConfig sets it, even when the configuration stays the same.
        tooth->teeth.Reset(&dirty);
        renderer->SetSharedMaterial(nullptr);
        tooth->ChangeConfig(c.asked);
        EXPECT_EQ(tooth->teeth.Get(), c.expected);
        EXPECT_EQ(Shown(*tooth), c.expected->teethVariables.teethColor.Get()) << "the material is shown in every case";
    }
}

TEST_F(TeethCheckTest, TeethSharingAConfigurationSwitchAlone) {
    Teeth& dirty = configs.Make(HealthLevel::Medium);
    Teeth& healthy = configs.Make(HealthLevel::Healthy);
    auto& list = configs.List({&healthy});
    TeethCheck* a = nullptr;
    TeethCheck* b = nullptr;
    Load([&] {
        a = &MakeTooth("A", dirty, &list);
        b = &MakeTooth("B", dirty, &list);
    });
    // Both teeth begin with the same material object, so a switch has to replace the reference on
    // one renderer; changing the material itself would alter both teeth.
    EXPECT_EQ(Shown(*a), Shown(*b)) << "one shared material object";
    a->ChangeConfig(HealthLevel::Healthy);
    EXPECT_EQ(a->teeth.Get(), &healthy);
    EXPECT_EQ(b->teeth.Get(), &dirty);
    EXPECT_EQ(Shown(*b), dirty.teethVariables.teethColor.Get());
    // The switch must repoint the tooth and leave the configuration asset alone, because tooth B
    // still uses it.
    EXPECT_EQ(dirty.teethType, HealthLevel::Medium) << "assets are never changed";
}

// Content files set the records inside the teeth and pickup assets through
// dotted field names.
class NestedRecordContentTest : public ::testing::Test {
protected:
    // Writes a small content tree for JsonContent to load. The process id in the directory name
    // keeps test processes running at the same time from overwriting or deleting each other's
    // files. References between the files, such as teeth/medium.json, are relative to this
    // directory.
    void SetUp() override {
        RegisterKinds();
        dir = std::filesystem::temp_directory_path() / ("nested-records-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "teeth");
        Write("build.json", R"({"scenes": [{"name": "Boot", "path": "boot.json"}]})");
        Write("boot.json", R"({"objects": []})");
        Write("teeth/dirty.json", R"({"type": "Material"})");
        Write("teeth/medium.json",
              R"({"type": "Teeth", "teethType": "Medium", "teethVariables.teethColor": "teeth/dirty.json"})");
        Write("teeth/list.json", R"({"type": "TeethValList", "teeths": ["teeth/medium.json"]})");
        Write("big_refill.json", R"({"type": "Collectable", "CollectableModifier.Amount": 12.5})");
        // A string where the field holds a number, used to provoke the conversion error.
        Write("broken_refill.json", R"({"type": "Collectable", "CollectableModifier.Amount": "lots"})");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is written out
    // before a loader opens the file. The subdirectory must already exist, as opening the stream
    // does not create it.
    void Write(const char* relative, const char* text) { std::ofstream(dir / relative) << text; }

    std::filesystem::path dir;
};

TEST_F(NestedRecordContentTest, DottedNamesReachTheNestedFields) {
    // Capturing starts before the loader exists, so errors from its construction count as well as
    // those from loading.
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(dir.string(), world);
    auto* medium = dynamic_cast<Teeth*>(content.LoadAsset("teeth/medium.json"));
    auto* list = dynamic_cast<Project::Scripts::Teeth::TeethValList*>(content.LoadAsset("teeth/list.json"));
    auto* refill = dynamic_cast<Project::Scripts::ToothPaste::Collectable*>(content.LoadAsset("big_refill.json"));
    // A failed load or an asset of another type gives null through dynamic_cast, so the test stops
    // here before the pointers are used.
    ASSERT_TRUE(medium && list && refill);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 0) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_EQ(medium->teethType, HealthLevel::Medium);
    // Loading the same path again must return the very object the nested reference holds, not a
    // second copy.
    EXPECT_EQ(medium->teethVariables.teethColor.Get(), content.LoadAsset("teeth/dirty.json"));
    ASSERT_EQ(list->teeths.size(), 1u);
    EXPECT_EQ(list->teeths[0].Get(), medium);
    EXPECT_EQ(refill->CollectableModifier.Amount, 12.5f);
}

TEST_F(NestedRecordContentTest, WrongValueInANestedFieldNamesTheFileAndField) {
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(dir.string(), world);
    auto* refill = dynamic_cast<Project::Scripts::ToothPaste::Collectable*>(content.LoadAsset("broken_refill.json"));
    // An assertion rather than an expectation, because the failure messages below read the first
    // log line.
    ASSERT_GE(log.Count(Platform::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("broken_refill.json")) << log.Lines()[0].text;
    EXPECT_TRUE(log.Contains("CollectableModifier.Amount")) << log.Lines()[0].text;
    // The test accepts either outcome of the load, null or an asset, and checks the field only
    // when there is an asset.
    if (refill) {
        EXPECT_EQ(refill->CollectableModifier.Amount, 0.0f) << "the default stays";
    }
}

}  // namespace
