// Golden images: frames of the real content, drawn offscreen on Mesa's
// software rasteriser with 4x multisampling, compared byte for byte with
// tests/golden/*.png (that driver draws a frame into a framebuffer the same
// way every run). On another driver they are skipped: a GPU rounds
// differently. tools/update_goldens.sh writes them anew after a change meant
// to alter the pictures; look at every one before committing it. A frame that
// differs is written to tp-golden-actual/<name>.png in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/render/font.h"
#include "backends/desktop/offscreen.h"
#include "backends/render/renderer.h"
#include "engine/ghost_track.h"
#include "engine/host.h"
#include "engine/replay.h"
#include "platform/animation.h"
#include "platform/mesh_deformation.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/ContentSession.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr const char* kTap = "0.5 down 270 800\n0.6 up\n";

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

fs::path GoldenDir() { return fs::path(TP_SOURCE_DIR) / "tests" / "golden"; }
// The frames of what a player sees and feels in a level, shown in docs/feel.md.
fs::path FeelDir() { return fs::path(TP_SOURCE_DIR) / "docs" / "feel"; }
// A level on the screen shapes of docs/screens.md.
fs::path ScreensDir() { return fs::path(TP_SOURCE_DIR) / "docs" / "screens"; }

class Golden : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        GlBackend::OffscreenContext* context = TestSupport::OffscreenContext(why);
        if (!context) GTEST_SKIP() << "no offscreen OpenGL ES context: " << why;
        std::string error;
        ASSERT_TRUE(renderer.Init(GlRender::kDefaultFontPath, error)) << error;
        if (!renderer.SoftwareRasteriser())
            GTEST_SKIP() << "golden images are drawn on Mesa's software rasteriser, not " << context->Description();
        renderer.SetMultisampling(4);
        _data = fs::temp_directory_path() / ("tp-golden-" + std::to_string(::getpid()));
        fs::create_directories(_data);
    }
    void TearDown() override {
        renderer.Release();
        std::error_code ignored;
        fs::remove_all(_data, ignored);
    }

    // A fresh game at the given build index, with the input and seed 7.
    std::unique_ptr<TestSupport::ContentSession> Start(int scene, const std::string& input = "") {
        auto data = _data / std::to_string(++_runs);
        fs::create_directories(data);
        auto run = std::make_unique<TestSupport::ContentSession>(data, 7, input, scene);
        run->GetWorld().SetScreenSize(kWidth, kHeight);
        return run;
    }
    Picture Shot(TestSupport::ContentSession& run) {
        EXPECT_EQ(run.ContentErrors(), 0);
        Picture p{kWidth, kHeight, {}};
        renderer.Render(run.GetWorld(), kWidth, kHeight);
        renderer.ReadPixels(p.rgba);
        return p;
    }

    // Compares with the golden of that name, or writes it when asked to.
    void Check(const std::string& name, const Picture& p, const fs::path& dir = GoldenDir()) {
        fs::path golden = dir / (name + ".png");
        std::string error;
        if (const char* update = std::getenv("TP_UPDATE_GOLDENS"); update && *update) {
            fs::create_directories(dir);
            ASSERT_TRUE(GlBackend::WritePng(golden.string(), p.width, p.height, p.rgba, error)) << error;
            return;
        }
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(golden.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(pixels, nullptr) << golden << " is missing: run tools/update_goldens.sh";
        std::vector<std::uint8_t> want(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
        stbi_image_free(pixels);
        long differing = 0;
        int most = 0;
        if (w == p.width && h == p.height)
            for (std::size_t i = 0; i < want.size(); i += 4) {
                int d = 0;
                for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(want[i + c]) - int(p.rgba[i + c])));
                differing += d > 0 ? 1 : 0;
                most = std::max(most, d);
            }
        if (w == p.width && h == p.height && differing == 0) return;
        fs::path actual = fs::temp_directory_path() / "tp-golden-actual" / (name + ".png");
        fs::create_directories(actual.parent_path());
        GlBackend::WritePng(actual.string(), p.width, p.height, p.rgba, error);
        ADD_FAILURE() << name << ": " << w << "x" << h << " golden against a " << p.width << "x" << p.height
                      << " frame; " << differing << " pixels differ, by up to " << most << "; the frame is in "
                      << actual << " (tools/update_goldens.sh if the change is meant)";
    }

    GlRender::Renderer renderer;

    fs::path _data;

private:
    int _runs = 0;
};

Platform::GameObject& Find(const char* path) {
    Platform::GameObject* o = Platform::Scenes::Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
}

// The first frames of two levels: their own colours under the start screen.
TEST_F(Golden, StartOfLevelsOneAndTwo) {
    for (int level : {1, 2}) {
        auto run = Start(level);
        run->Frames(30);
        Check("level" + std::to_string(level) + "_start", Shot(*run));
    }
}

// Mid-play on a side lane: the jaw fills the view and bends away to the
// horizon.
TEST_F(Golden, MidPlayOnASideLane) {
    auto run = Start(1, TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt"));
    run->Until(3.0);
    EXPECT_GT(std::abs(Find("Tube").GetTransform().Position().x), 2.0f) << "on a side lane";
    Check("play_side_lane", Shot(*run));
}

// A five-lane level on a phone, a tablet held upright and a landscape
// window, the tube steered to its outermost lane: the whole jaw and the tube
// in view, the interface clear of the track, the landscape window a
// portrait play area between bands of a deeper sky.
TEST_F(Golden, FiveLaneLevelOnThreeScreenShapes) {
    struct Shape {
        int width, height;
    };
    for (Shape shape : {Shape{390, 844}, Shape{768, 1024}, Shape{1920, 1080}}) {
        // In the game's pixels (540 wide, at least 720 tall on these shapes).
        std::string input = "0.5 down 270 600\n0.6 up\n0.8 down 270 600\n";
        for (int i = 1; i <= 30; ++i)
            input += std::to_string(0.8 + i * 0.03) + " move " + std::to_string(270 + i * 12) + " 600\n";
        input += "1.8 up\n";
        // Level 18: the first with five lanes.
        auto run = Start(18, input);
        Engine::ScreenScale scale(shape.width, shape.height);
        run->GetWorld().SetScreenSize(scale.GameWidth(), scale.GameHeight());
        run->GetWorld().SetPlayArea(scale.Play());
        run->Until(2.2);
        EXPECT_EQ(run->ContentErrors(), 0);
        Picture p{shape.width, shape.height, {}};
        renderer.Render(run->GetWorld(), shape.width, shape.height);
        renderer.ReadPixels(p.rgba);
        Check("five_lanes_" + std::to_string(shape.width) + "x" + std::to_string(shape.height), p, ScreensDir());
    }
}

// The finish view once the rig has blended into it.
TEST_F(Golden, FinishViewAfterTheBlend) {
    auto run = Start(1, TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt"));
    run->Frames(2);
    Platform::GameObject* finish = Platform::Scenes::FindWithTag("FinishLevel");
    ASSERT_NE(finish, nullptr);
    float line = finish->GetTransform().Position().z;
    ASSERT_TRUE(run->StepUntil([&] { return Find("Tube").GetTransform().Position().z > line; }, 60 * 60));
    run->Frames(90);
    Check("finish_view", Shot(*run));
}

// A full tube and a nearly empty one, side by side (the lower middle of two
// frames a second into play).
TEST_F(Golden, FullAndNearlyEmptyTube) {
    Picture full, empty;
    for (bool nearlyEmpty : {false, true}) {
        auto run = Start(1, kTap);
        run->Until(1.0);
        // As the drain leaves it just above the loss: the game follows on.
        if (nearlyEmpty) Find("Tube").GetComponent<Platform::BulgeModifier>()->amount.z = -130;
        run->Frames(2);
        (nearlyEmpty ? empty : full) = Shot(*run);
    }
    constexpr int x0 = 120, y0 = 440, w = 300, h = 420;
    Picture both{2 * w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(2 * w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int half = 0; half < 2; ++half) {
            const Picture& from = half ? empty : full;
            std::copy_n(&from.rgba[(static_cast<std::size_t>(y0 + y) * kWidth + x0) * 4], w * 4,
                        &both.rgba[(static_cast<std::size_t>(y) * 2 * w + half * w) * 4]);
        }
    Check("tube_full_and_empty", both);
}

// Two regions of two frames side by side.
Picture SideBySide(const Picture& left, const Picture& right, int x0, int y0, int w, int h) {
    Picture both{2 * w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(2 * w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int half = 0; half < 2; ++half) {
            const Picture& from = half ? right : left;
            std::copy_n(&from.rgba[(static_cast<std::size_t>(y0 + y) * from.width + x0) * 4], w * 4,
                        &both.rgba[(static_cast<std::size_t>(y) * 2 * w + half * w) * 4]);
        }
    return both;
}

bool Shown(const char* path) {
    Platform::GameObject* object = Platform::Scenes::Find(path);
    return object && object->ActiveInHierarchy();
}

bool Traced(const TestSupport::ContentSession& run, const char* type) {
    for (const auto& e : run.trace)
        if (e.value("type", "") == type) return true;
    return false;
}

// What a player sees and feels in a level, one moment a frame (docs/feel.md).
TEST_F(Golden, GameFeelMoments) {
    const std::string route = TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt");
    const std::string pick = TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/win_and_pick.txt");
    const std::string settings = TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/settings_haptics_off.txt");
    {
        // The paste gauge full, and warning below a quarter (level 2, left alone).
        auto run = Start(2, kTap);
        run->Until(1.0);
        Picture full = Shot(*run);
        ASSERT_TRUE(run->StepUntil(
            [] {
                auto* tube = Platform::Scenes::Find("Tube");
                return tube && tube->GetComponent<Platform::BulgeModifier>()->amount.z < -110;
            },
            60 * 60));
        run->Frames(8);
        Check("gauge_full_and_warning", SideBySide(full, Shot(*run), 0, 620, 540, 340), FeelDir());
    }
    {
        // A hole and a saw ahead at mid-distance (level 9).
        auto run = Start(9, kTap);
        run->Until(1.5);
        Check("hazards_ahead", Shot(*run), FeelDir());
    }
    {
        // A hit: the red edges, the cost on the gauge, the shaken view.
        auto run = Start(2, kTap);
        ASSERT_TRUE(run->StepUntil([&] { return Traced(*run, "OnPasteHit"); }, 30 * 60));
        run->Frames(3);
        Check("hit_flash", Shot(*run), FeelDir());
    }
    {
        // Paste stripes on the teeth passed, a cleaned tooth's burst, the
        // progress bar at the top.
        auto run = Start(1, route);
        ASSERT_TRUE(run->StepUntil([&] { return Traced(*run, "TeethCountStruct"); }, 30 * 60));
        run->Frames(4);
        Check("stripe_burst_progress", Shot(*run), FeelDir());
    }
    {
        // The first hole of the game coming near: its card, once per player.
        auto run = Start(2, kTap);
        ASSERT_TRUE(run->StepUntil([] { return Shown("Canvas/HazardCard"); }, 10 * 60));
        run->Frames(6);
        Check("hazard_card", Shot(*run), FeelDir());
    }
    {
        // A streak of cleaned teeth: its count and the praise at the fifth.
        auto run = Start(1, route);
        ASSERT_TRUE(run->StepUntil([] { return Shown("Canvas/Praise"); }, 30 * 60));
        run->Frames(12);
        Check("streak_praise", Shot(*run), FeelDir());
    }
    {
        // The soft shadow blobs on the gum under the tube, a saw and a refill
        // (level 4: a saw in the left lane and a refill in the right just ahead).
        // After the tap that starts it, a short drag there and back, which
        // puts the drag hint away.
        auto run = Start(4, std::string(kTap) + "1.2 down 270 800\n1.3 move 300 800\n1.4 move 270 800\n1.5 up\n");
        ASSERT_TRUE(run->StepUntil(
            [] {
                auto* tube = Platform::Scenes::Find("Tube");
                return tube && tube->GetTransform().Position().z > 52;
            },
            30 * 60));
        Check("shadows", Shot(*run), FeelDir());
    }
    {
        // The tube leaning into a lane change.
        auto run = Start(1, route);
        ASSERT_TRUE(run->StepUntil(
            [] {
                auto* tube = Platform::Scenes::Find("Tube");
                return tube && std::abs(tube->GetComponent<Platform::BulgeModifier>()->lean) > 10;
            },
            30 * 60));
        Check("tube_leaning", Shot(*run), FeelDir());
    }
    {
        // The first level's drag hint and goal.
        auto run = Start(1, kTap);
        run->Until(1.4);
        Check("tutorial_hand", Shot(*run), FeelDir());
    }
    {
        // The lottery: coins flying into the balance, then the rest revealed.
        auto run = Start(1, pick);
        ASSERT_TRUE(run->StepUntil([] { return Shown("Canvas/WinPanel/View/Collect"); }, 30 * 60));
        run->Frames(24);
        Check("coins_arriving", Shot(*run), FeelDir());
        run->Frames(90);
        Check("lottery_revealed", Shot(*run), FeelDir());
    }
    {
        // The lose panel with how far the tube got and what it cleaned.
        auto run = Start(2, kTap);
        ASSERT_TRUE(run->StepUntil([] { return Shown("Canvas/LosePanel/View"); }, 60 * 60));
        run->Frames(30);
        Check("lose_panel", Shot(*run), FeelDir());
    }
    {
        // The settings with their close button.
        auto run = Start(1, settings);
        run->Until(0.95);
        Check("settings", Shot(*run), FeelDir());
    }
    {
        // A level won before, on a phone: the ghost of the best win (steered
        // along the route) beside the player, who goes straight on.
        fs::path data = _data / "ghost";
        fs::create_directories(data / "replays");
        Engine::Replay::Track best{Engine::Replay::ContentHash(TP_CONTENT_DIR), {}};
        {
            TestSupport::ContentSession won(data / "won", 7, route, 1);
            for (int i = 0; i < 6 * 60; ++i) {
                won.Frames(1);
                if (Platform::Time::DeltaTime() > 0) best.points.push_back(Find("Tube").GetTransform().Position());
            }
        }
        std::ofstream(data / "replays" / Engine::Replay::TrackName(1), std::ios::binary)
            << Engine::Replay::EncodeTrack(best);
        TestSupport::ContentSession run(data, 7, kTap, 1);
        run.Host().replays = (data / "replays").string();
        Engine::ScreenScale phone(390, 844);
        run.GetWorld().SetScreenSize(phone.GameWidth(), phone.GameHeight());
        run.GetWorld().SetPlayArea(phone.Play());
        run.Until(3.0);
        ASSERT_TRUE(Shown("Tube/Ghost"));
        EXPECT_EQ(run.ContentErrors(), 0);
        Picture p{390, 844, {}};
        renderer.Render(run.GetWorld(), 390, 844);
        renderer.ReadPixels(p.rgba);
        Check("ghost_of_best_run", p, FeelDir());
    }
}

}  // namespace
