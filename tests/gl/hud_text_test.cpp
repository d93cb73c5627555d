// The level's interface texts for the values a player reaches (levels 1 to
// 999, balances to 9,999,999): each drawn inside its backing, on a tall
// phone, at 540x960 and in a landscape window's play area.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/render/renderer.h"
#include "engine/host.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/ContentSession.h"

namespace {

namespace fs = std::filesystem;

// A text and the image it is drawn on.
struct Backed {
    const char* text;
    // The object at this path needs both a RectTransform and an Image, because the test
    // dereferences both.
    const char* backing;
};
constexpr Backed kHud[] = {
    {"Canvas/LevelCaption", "Canvas/CaptionPill"},
    {"Canvas/Coins/Amount", "Canvas/Coins"},
    {"Canvas/Progress/Panel/Current/Label", "Canvas/Progress/Panel/Current"},
    {"Canvas/Progress/Panel/Next/Label", "Canvas/Progress/Panel/Next"},
    {"Canvas/TeethPanel/Cleaned", "Canvas/TeethPanel"},
    {"Canvas/TeethPanel/Remains", "Canvas/TeethPanel"},
};

// Tells whether the box lies within the backing, edges that just touch included. The rectangle is
// tested first for every sprite; only "circle" goes on to the stricter disc test.
bool Inside(const Platform::ScreenRect& box, const Platform::RectTransform& backing, const std::string& sprite) {
    Platform::ScreenRect r = backing.ScreenRectangle();
    if (box.min.x < r.min.x || box.min.y < r.min.y || box.max.x > r.max.x || box.max.y > r.max.y) return false;
    if (sprite != "circle") return true;
    // Every corner of the text's box within the disc.
    Platform::Vector2 centre = r.Center(), half = r.Size() * 0.5f;
    // A disc is convex, so when all four corners lie within it the whole box does.
    for (Platform::Vector2 corner :
         {box.min, box.max, Platform::Vector2(box.min.x, box.max.y), Platform::Vector2(box.max.x, box.min.y)}) {
        // Dividing each axis by its half size turns the disc into the unit circle. With a 40x40
        // backing centred on (100, 100), the corner (110, 110) becomes (0.5, 0.5) and its squared
        // length 0.5 passes; (116, 116) becomes (0.8, 0.8) and 1.28 fails, though it is inside the
        // rectangle.
        Platform::Vector2 d = (corner - centre) / half;
        if (glm::dot(d, d) > 1.0f) return false;
    }
    return true;
}

class HudText : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!TestSupport::OffscreenContext(why)) GTEST_SKIP() << "no offscreen OpenGL ES context: " << why;
        std::string error;
        ASSERT_TRUE(renderer.Init(GlRender::kDefaultFontPath, error)) << error;
        // No pixels are read back here, only text bounds, so smooth edges would add nothing.
        renderer.SetMultisampling(0);
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        data = fs::temp_directory_path() / ("tp-hud-text-" + std::to_string(::getpid()));
    }
    // GoogleTest calls this even after SetUp has skipped or failed, when data may still be an
    // empty path. The error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        renderer.Release();
        std::error_code ignored;
        fs::remove_all(data, ignored);
    }
    GlRender::Renderer renderer;
    fs::path data;
};

TEST_F(HudText, EveryTextFitsItsBackingForTheValuesAPlayerReaches) {
    struct Screen {
        int width, height;
    };
    // Levels and balances are paired by index, not crossed: level 999 goes with 9999999. Four
    // pairs on three screens make twelve runs.
    const int levels[] = {1, 10, 100, 999};
    const int balances[] = {0, 9999, 99999, 9999999};
    for (int i = 0; i < 4; ++i)
        for (Screen screen : {Screen{390, 844}, Screen{540, 960}, Screen{1920, 1080}}) {
            const int level = levels[i], balance = balances[i];
            SCOPED_TRACE("level " + std::to_string(level) + ", balance " + std::to_string(balance) + " at " +
                         std::to_string(screen.width) + "x" + std::to_string(screen.height));
            // Level and width are enough for a unique name, since each level has one balance and
            // the three widths differ.
            fs::path folder = data / (std::to_string(level) + "-" + std::to_string(screen.width));
            fs::create_directories(folder);
            // Must be written before the session is made on this folder. The stream is a
            // temporary, so the file is flushed and closed at the end of this statement.
            std::ofstream(folder / "prefs.json")
                << R"({"format": "toothpaste-prefs", "version": 1, "values": {"TotalFinishedScenes": )" << level
                << R"(, "PlayerMoney": )" << balance << "}}";
            // Started, so that the progress panel shows too.
            TestSupport::ContentSession run(folder, 1, "0.5 down 270 400\n0.6 up\n", 1);
            Engine::ScreenScale scale(screen.width, screen.height);
            run.GetWorld().SetScreenSize(scale.GameWidth(), scale.GameHeight());
            run.Until(1.2);
            ASSERT_EQ(run.ContentErrors(), 0);
            // The world is laid out in the game's size, while the frame is drawn at the size of
            // the play area alone, without the bands of a wide window.
            renderer.Render(run.GetWorld(), scale.Play().width, scale.Play().height);

            // Shows that the saved values reached the interface; otherwise the fit below could
            // pass on shorter texts than intended.
            EXPECT_EQ(Platform::Scenes::Find("Canvas/LevelCaption")->GetComponent<Platform::Text>()->GetText(),
                      "LEVEL " + std::to_string(level));
            EXPECT_EQ(Platform::Scenes::Find("Canvas/Coins/Amount")->GetComponent<Platform::Text>()->GetText(),
                      std::to_string(balance));
            for (const Backed& b : kHud) {
                Platform::GameObject* object = Platform::Scenes::Find(b.text);
                Platform::GameObject* backing = Platform::Scenes::Find(b.backing);
                ASSERT_TRUE(object && backing) << b.text;
                const Platform::Text* text = object->GetComponent<Platform::Text>();
                const Engine::UiDraw* drawn = nullptr;
                // Compares the address of the characters, not their content, so two texts that
                // read the same are not mistaken for each other. This relies on the draw list
                // viewing the string the Text holds, so the text must not change after Render.
                for (const Engine::UiDraw& d : renderer.List().Ui())
                    if (d.shape == Engine::ShapeKind::Glyph && d.text.data() == text->GetText().data()) drawn = &d;
                ASSERT_NE(drawn, nullptr) << b.text << " is drawn";
                Platform::ScreenRect box = renderer.TextBounds(*drawn);
                // An empty box could pass the fit test without anything being drawn.
                ASSERT_LT(box.min.x, box.max.x) << b.text << " \"" << text->GetText() << "\" has glyphs";
                EXPECT_TRUE(Inside(box, *backing->GetComponent<Platform::RectTransform>(),
                                   backing->GetComponent<Platform::Image>()->sprite))
                    << b.text << " \"" << text->GetText() << "\" drawn over " << box.min.x << ".." << box.max.x << " x "
                    << box.min.y << ".." << box.max.y << ", its backing "
                    << backing->GetComponent<Platform::RectTransform>()->ScreenRectangle().min.x << ".."
                    << backing->GetComponent<Platform::RectTransform>()->ScreenRectangle().max.x << " x "
                    << backing->GetComponent<Platform::RectTransform>()->ScreenRectangle().min.y << ".."
                    << backing->GetComponent<Platform::RectTransform>()->ScreenRectangle().max.y;
            }
        }
}

}  // namespace
