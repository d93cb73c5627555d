// Level colours: the level's colour set painted onto the shared materials on
// the first frame and every frame after.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "gameplay/AllColors.h"
#include "gameplay/ColorSystem.h"
#include "tests/gameplay/LevelScene.h"

namespace {

using namespace GameplayTest;
using Platform::Color;
using Platform::Material;
using Project::Scripts::Colors::AllColors;
using Project::Scripts::Colors::ColorSystem;

class AllColorsTest : public LevelTest {
protected:
    AllColorsTest() {
        for (auto* m : {&paste, &gum, &healthy, &medium, &bad, &saw, &paste2}) m->SetColor({0, 0, 0, 1});
        set.pasteColor = {0.9f, 0.95f, 1, 1};
        set.gumColor = {0.9f, 0.5f, 0.55f, 1};
        set.healthyToothColor = {1, 1, 0.95f, 1};
        set.mediumToothColor = {0.7f, 0.55f, 0.2f, 0.5f};
        set.badToothColor = {0.123f, 0.456f, 0.789f, 1};
        set.sawColor = {0.4f, 0.42f, 0.48f, 1};
        set.paste = {0.2f, 0.4f, 0.85f, 1};
    }
    // A level with the gum, two healthy teeth on one material and the
    // colouring component on the system object.
    void LoadLevel(bool withGumMaterial = true) {
        Load([&] {
            level->allObjectsColor.Reset(&set);
            auto& gumObject = Object("Gum");
            auto& gumRenderer = Attach<Platform::MeshRenderer>(gumObject);
            if (withGumMaterial) gumRenderer.material.Reset(&gum);
            for (const char* name : {"Tooth A", "Tooth B"})
                Attach<Platform::MeshRenderer>(Object(name)).material.Reset(&healthy);
            colors = &Attach<AllColors>(level->GetGameObject());
            Authored<Platform::Ref<Material>>(*colors, "_rendererPaste").Reset(&paste);
            Authored<Platform::Ref<Platform::MeshRenderer>>(*colors, "_rendererGum").Reset(&gumRenderer);
            Authored<Platform::Ref<Material>>(*colors, "_rendererHealthyTooth").Reset(&healthy);
            Authored<Platform::Ref<Material>>(*colors, "_rendererMediumTooth").Reset(&medium);
            Authored<Platform::Ref<Material>>(*colors, "_rendererSaw").Reset(&saw);
            Authored<Platform::Ref<Material>>(*colors, "_paste").Reset(&paste2);
            Authored<Platform::Ref<Level>>(*colors, "_levelController").Reset(level);
        });
    }
    Color Shown(const char* object) const {
        return Platform::Scenes::Find(object)->GetComponent<Platform::MeshRenderer>()->SharedMaterial()->GetColor();
    }

    Material paste, gum, healthy, medium, bad, saw, paste2;
    ColorSystem set;
    AllColors* colors = nullptr;
};

TEST_F(AllColorsTest, FirstFramePaintsEachMaterialWithItsColourAlphaIncluded) {
    LoadLevel();
    EXPECT_EQ(paste.GetColor(), set.pasteColor);
    EXPECT_EQ(Shown("Gum"), set.gumColor);
    EXPECT_EQ(medium.GetColor(), set.mediumToothColor);
    EXPECT_EQ(saw.GetColor(), set.sawColor);
    EXPECT_EQ(paste2.GetColor(), set.paste);
    // Shared: both teeth show the set's healthy colour.
    EXPECT_EQ(Shown("Tooth A"), set.healthyToothColor);
    EXPECT_EQ(Shown("Tooth B"), set.healthyToothColor);
    // The bad-tooth colour reaches no material.
    for (const Material* m : {&paste, &gum, &healthy, &medium, &bad, &saw, &paste2})
        EXPECT_NE(m->GetColor(), set.badToothColor);
    EXPECT_EQ(bad.GetColor(), (Color{0, 0, 0, 1}));
}

TEST_F(AllColorsTest, ChangesShowInTheNextFrameInEveryPhase) {
    LoadLevel();
    set.gumColor = {0.1f, 0.8f, 0.6f, 1};
    w.Frames(1);
    EXPECT_EQ(Shown("Gum"), set.gumColor) << "in the start phase";
    StartPlay();
    ColorSystem other = set;
    other.healthyToothColor = {0.8f, 0.9f, 1, 1};
    level->allObjectsColor.Reset(&other);  // the controller's reference is read anew too
    w.Frames(1);
    EXPECT_EQ(Shown("Tooth B"), other.healthyToothColor);
    healthy.SetColor({1, 0, 0, 1});  // painted over again every frame
    w.Frames(1);
    EXPECT_EQ(healthy.GetColor(), other.healthyToothColor);
}

TEST_F(AllColorsTest, MissingReferenceStopsTheFrameAfterTheStepsBeforeIt) {
    Engine::LogCapture log;
    LoadLevel(false);  // the gum renderer has no material
    EXPECT_EQ(paste.GetColor(), set.pasteColor);
    EXPECT_EQ(medium.GetColor(), (Color{0, 0, 0, 1}));
    // The load frame runs both the first-frame and the per-frame hook.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 2);
    w.Frames(2);
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 4) << "one error a frame";
    level->allObjectsColor.Reset(nullptr);
    paste.SetColor({0, 0, 0, 1});
    w.Frames(1);
    EXPECT_EQ(paste.GetColor(), (Color{0, 0, 0, 1}));
    EXPECT_TRUE(log.Contains("allObjectsColor"));
}

}  // namespace
