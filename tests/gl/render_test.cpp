// The OpenGL ES renderer on the real content, offscreen (EGL surfaceless):
// what a frame of level 1 shows, that a frame is drawn the same every time,
// that a warm frame allocates nothing, and the runner's --screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/registration.h"
#include "backends/render/font.h"
#include "backends/desktop/offscreen.h"
#include "backends/render/renderer.h"
#include "backends/headless/null_host.h"
#include "engine/render_list.h"
#include "engine/content_loader.h"
#include "engine/preferences.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/gl/offscreen_context.h"
#include "tests/support/ContentSession.h"
#include "tests/support/CountingNew.h"
#include "tests/support/GameStart.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// Under AddressSanitizer the GL driver's own C++ allocations would meet the
// counting operators' free: count only in plain builds.
// The software GL driver leaks a few hundred bytes that LeakSanitizer finds
// after the driver is unloaded, where no suppression can name it: leaks are
// not checked in this executable (the other test executables check ours).
// (GCC says __SANITIZE_ADDRESS__, clang __has_feature.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TP_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TP_UNDER_ASAN)
#define TP_COUNTING_NEW 0
extern "C" int __lsan_is_turned_off() { return 1; }
constexpr const char* kChildEnvironment = "ASAN_OPTIONS=detect_leaks=0 ";
#else
constexpr const char* kChildEnvironment = "";
#define TP_COUNTING_NEW 1
TP_DEFINE_COUNTING_NEW
#endif

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kLevel = 1;  // build index of "Level 1"

struct Pixel {
    int r, g, b, a;
};

class Frame {
public:
    Frame(std::vector<std::uint8_t> rgba, int w, int h) : _rgba(std::move(rgba)), _w(w), _h(h) {}
    // x, y from the top-left, as in the picture.
    Pixel At(int x, int y) const {
        const std::uint8_t* p = &_rgba[(static_cast<std::size_t>(y) * _w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels of a rectangle (top-left origin, exclusive max) that satisfy f.
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F f) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, _h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, _w); ++x) n += f(At(x, y)) ? 1 : 0;
        return n;
    }
    const std::vector<std::uint8_t>& Bytes() const { return _rgba; }

private:
    std::vector<std::uint8_t> _rgba;
    int _w, _h;
};

bool Same(Pixel p, Platform::Color c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return std::abs(p.r - byte(c.r)) <= 1 && std::abs(p.g - byte(c.g)) <= 1 && std::abs(p.b - byte(c.b)) <= 1;
}
bool White(Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// One context for the whole executable: EGL displays are process-wide.
GlBackend::OffscreenContext* Context(std::string& why) { return TestSupport::OffscreenContext(why); }

class LevelRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Context(why)) GTEST_SKIP() << "no offscreen OpenGL ES context: " << why;
        std::string error;
        ASSERT_TRUE(renderer.Init(GlRender::kDefaultFontPath, error)) << error;
    }
    void TearDown() override {
        _session.reset();
        renderer.Release();
    }

    // A fresh run of level 1 for the given frames at 540x960, seed 7, on the
    // null host.
    void Play(int frames) {
        _session.reset();
        _session = std::make_unique<Engine::Session>(_host);
        _session->SetSurface(kWidth, kHeight);
        Engine::StartOptions options = TestSupport::GameStart(7);
        std::string error;
        ASSERT_TRUE(_session->Start(options, error)) << error;
        _session->Play(kLevel);
        _session->Advance(frames);
        ASSERT_EQ(World().ErrorCount(), 0);
    }
    Frame Render() {
        renderer.Render(World(), kWidth, kHeight);
        std::vector<std::uint8_t> rgba;
        renderer.ReadPixels(rgba);
        return Frame(std::move(rgba), kWidth, kHeight);
    }
    Engine::World& World() { return _session->GetWorld(); }

    GlRender::Renderer renderer;

private:
    Headless::NullHost _host;
    std::unique_ptr<Engine::Session> _session;
};

// Where a world point lands in the picture (top-left origin), by the
// camera's own values: an independent check of the view's orientation.
// Where the renderer draws a world point, in pixels from the top-left.
glm::vec2 Project(const Platform::Camera& camera, glm::vec3 world) {
    Engine::CameraView view;
    view.position = camera.GetTransform().Position();
    view.rotation = camera.GetTransform().Rotation();
    view.fieldOfView = camera.fieldOfView;
    view.nearClip = camera.nearClip;
    view.farClip = camera.farClip;
    view.holdWidthBelowAspect = camera.holdWidthBelowAspect;
    view.extraHeightBelow = camera.extraHeightBelow;
    glm::vec4 c =
        Engine::Projection(view, static_cast<float>(kWidth) / kHeight) * Engine::ViewMatrix(view) * glm::vec4(world, 1);
    return {(c.x / c.w + 1) * 0.5f * kWidth, (1 - c.y / c.w) * 0.5f * kHeight};
}

TEST_F(LevelRender, StartScreenShowsSkyTrackTeethAndCaption) {
    Play(30);
    auto* camera = Platform::Scenes::FindFirstActive<Platform::Camera>();
    ASSERT_NE(camera, nullptr);
    Frame frame = Render();
    EXPECT_TRUE(renderer.Stats().camera);
    EXPECT_GT(renderer.Stats().meshes, 100);

    // Sky above the far end of the jaw: the camera's background colour,
    // deepening towards the top of the picture, under the start screen's
    // veil, on both sides of the top quarter (below the caption and the
    // settings button); each row one colour, the rows above darker.
    auto* veilObject = Platform::Scenes::Find("Canvas/StartScreen/View");
    ASSERT_TRUE(veilObject && veilObject->ActiveInHierarchy()) << "the start screen shows";
    Platform::Color veil = veilObject->GetComponent<Platform::Image>()->color;
    Platform::Color bg = camera->backgroundColor;
    Platform::Color sky{bg.r * (1 - veil.a) + veil.r * veil.a, bg.g * (1 - veil.a) + veil.g * veil.a,
                        bg.b * (1 - veil.a) + veil.b * veil.a, 1};
    auto skyLike = [&](Pixel p) {
        auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
        // At most the sky's own colour, and in its hue: blue the most.
        return p.r <= byte(sky.r) + 1 && p.g <= byte(sky.g) + 1 && p.b <= byte(sky.b) + 1 && p.b > p.g && p.g > p.r &&
               p.r > byte(sky.r) / 2;
    };
    int skyLeft = frame.Count(0, 200, 30, 240, skyLike);
    int skyRight = frame.Count(kWidth - 30, 200, kWidth, 240, skyLike);
    EXPECT_EQ(skyLeft, 30 * 40);
    EXPECT_EQ(skyRight, 30 * 40);
    Pixel high = frame.At(10, 200), low = frame.At(10, 239);
    EXPECT_LT(high.r + high.g + high.b, low.r + low.g + low.b) << "the sky is not one flat colour";
    // The lower half is the track: gum, teeth and tube, no sky.
    int skyBelow = frame.Count(0, kHeight / 2, kWidth, kHeight - 60, [&](Pixel p) { return Same(p, sky); });
    EXPECT_LT(skyBelow, kWidth * (kHeight / 2 - 60) / 10);

    // Not mirrored, not upside down: the first row's left tooth is a dirty
    // one (yellow-brown) and its right one healthy (near white), where the
    // camera puts them.
    auto colourAt = [&](const char* path) {
        Platform::GameObject* tooth = Platform::Scenes::Find(path);
        EXPECT_NE(tooth, nullptr) << path;
        if (!tooth) return Pixel{};
        glm::vec3 top = tooth->GetTransform().TransformPoint({0, 0.45f, 0});
        glm::vec2 at = Project(*camera, top);
        return frame.At(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    Pixel dirty = colourAt("Jaw/Tooth L0");
    Pixel healthy = colourAt("Jaw/Tooth R0");
    EXPECT_GT(dirty.r - dirty.b, 60) << dirty.r << " " << dirty.g << " " << dirty.b;
    EXPECT_LT(std::abs(healthy.r - healthy.b), 30) << healthy.r << " " << healthy.g << " " << healthy.b;
    EXPECT_GT(healthy.g, 150);

    // The caption: white text in its rectangle, and only because of the text.
    auto* caption = Platform::Scenes::Find("Canvas/LevelCaption");
    ASSERT_NE(caption, nullptr);
    auto* text = caption->GetComponent<Platform::Text>();
    ASSERT_EQ(text->GetText(), "LEVEL 1");
    Platform::ScreenRect r = caption->GetComponent<Platform::RectTransform>()->ScreenRectangle();
    int x0 = static_cast<int>(r.min.x), x1 = static_cast<int>(r.max.x);
    int y0 = kHeight - static_cast<int>(r.max.y), y1 = kHeight - static_cast<int>(r.min.y);
    int withText = frame.Count(x0, y0, x1, y1, White);
    text->SetText("");
    int without = Render().Count(x0, y0, x1, y1, White);
    EXPECT_GT(withText, 300);
    EXPECT_EQ(without, 0);
    // "LEVEL 1" at this size fits its rectangle: nothing white just right of it.
    EXPECT_EQ(frame.Count(x1, y0, x1 + 20, y1, White), 0);
}

// The far teeth draw their coarse triangles, the near ones and the track
// their own.
TEST_F(LevelRender, OnlySmallFarMeshesTakeTheirCoarseTriangles) {
    Play(60);
    Render();
    EXPECT_GT(renderer.Stats().coarse, 20);
    EXPECT_LT(renderer.Stats().coarse, renderer.Stats().meshes - 20);
}

TEST_F(LevelRender, SameFrameSameBytes) {
    Play(90);
    Frame first = Render();
    Frame again = Render();
    EXPECT_EQ(first.Bytes(), again.Bytes());
    // A second run of the same seed and frames draws the same picture.
    Play(90);
    Frame rerun = Render();
    EXPECT_EQ(first.Bytes(), rerun.Bytes());
    // Every pixel is opaque, whatever was blended onto it.
    EXPECT_EQ(first.Count(0, 0, kWidth, kHeight, [](Pixel p) { return p.a != 255; }), 0);
}

// The warm-up draws out of sight and leaves no state behind: the frames
// drawn between its pieces, after a rehearsal, and after it on a renderer
// that warmed up before its first frame, are the same bytes as without it.
TEST_F(LevelRender, WarmUpLeavesEveryFrameAsItWas) {
    Play(90);
    Frame before = Render();
    int pieces = 0;
    bool more = true;
    while (more) {
        more = renderer.WarmUp(1);
        ++pieces;
        ASSERT_EQ(Render().Bytes(), before.Bytes()) << "after warm-up piece " << pieces;
    }
    EXPECT_GT(pieces, 4);
    EXPECT_FALSE(renderer.WarmUp(1)) << "nothing is left to warm up";
    GlRender::gl.Finish();
    EXPECT_FALSE(renderer.Preparing());
    EXPECT_EQ(GlRender::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A picture rehearsed is the frame drawn, sent, and waited for.
    renderer.Rehearse(World(), kWidth, kHeight);
    GlRender::gl.Finish();
    EXPECT_FALSE(renderer.Preparing());
    EXPECT_EQ(Render().Bytes(), before.Bytes());

    renderer.Release();
    std::string error;
    ASSERT_TRUE(renderer.Init(GlRender::kDefaultFontPath, error)) << error;
    EXPECT_TRUE(renderer.Preparing());
    EXPECT_FALSE(renderer.WarmUp(64));
    EXPECT_EQ(Render().Bytes(), before.Bytes());
}

TEST_F(LevelRender, WarmFrameAllocatesNothing) {
    if (!TP_COUNTING_NEW) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    Play(60);
    Render();
    Render();
    TestSupport::CountAllocations count;
    renderer.Render(World(), kWidth, kHeight);
    EXPECT_EQ(count.Count(), 0);
}

TEST_F(LevelRender, ResizedScreenGetsItsOwnFrame) {
    Play(5);
    World().SetScreenSize(960, 540);
    renderer.Render(World(), 960, 540);
    std::vector<std::uint8_t> rgba;
    renderer.ReadPixels(rgba);
    EXPECT_EQ(renderer.Width(), 960);
    EXPECT_EQ(rgba.size(), 960u * 540u * 4u);
}

// A square of n x n cells of two triangles each, gently domed.
std::pair<std::vector<Platform::MeshVertex>, std::vector<std::uint16_t>> Dome(int n) {
    std::vector<Platform::MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            float u = static_cast<float>(x) / n - 0.5f, v = static_cast<float>(z) / n - 0.5f;
            vertices.push_back({{u, 0.3f * (0.5f - u * u - v * v), v}, {0, 1, 0}, {}, {}, {1, 1, 1, 1}});
        }
    auto at = [&](int x, int z) { return static_cast<std::uint16_t>(z * (n + 1) + x); };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            for (std::uint16_t i : {at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x, z + 1)})
                indices.push_back(i);
    return {vertices, indices};
}

TEST(CoarseIndices, FewerWholeTrianglesOfTheSameVertices) {
    for (int n : {4, 12, 40}) {
        auto [vertices, indices] = Dome(n);
        std::vector<std::uint16_t> coarse = GlRender::CoarseIndices(vertices, indices);
        ASSERT_EQ(coarse.size() % 3, 0u);
        ASSERT_FALSE(coarse.empty()) << n;
        // A fine mesh loses most of its triangles; a coarse one keeps many.
        if (n >= 12) {
            EXPECT_LT(coarse.size(), indices.size() / 4) << n;
        }
        for (std::size_t t = 0; t < coarse.size(); t += 3) {
            EXPECT_LT(*std::max_element(&coarse[t], &coarse[t] + 3), vertices.size());
            EXPECT_TRUE(coarse[t] != coarse[t + 1] && coarse[t + 1] != coarse[t + 2] && coarse[t] != coarse[t + 2]);
        }
        // Its outline stays near the mesh's: the vertices used reach across
        // most of the square (each corner's cell stands for a vertex of it).
        float low = 1, high = -1;
        for (std::uint16_t k : coarse) {
            low = std::min(low, vertices[k].position[0]);
            high = std::max(high, vertices[k].position[0]);
        }
        EXPECT_GT(high - low, 0.6f) << n;
    }
}

TEST(CoarseIndices, NothingForAMeshWithoutExtentOrWithABadIndex) {
    auto [vertices, indices] = Dome(6);
    std::vector<std::uint16_t> bad = indices;
    bad[4] = static_cast<std::uint16_t>(vertices.size());
    EXPECT_TRUE(GlRender::CoarseIndices(vertices, bad).empty());
    std::vector<Platform::MeshVertex> point(3, vertices[0]);
    EXPECT_TRUE(GlRender::CoarseIndices(point, {0, 1, 2}).empty());
    EXPECT_TRUE(GlRender::CoarseIndices({}, {}).empty());
}

std::filesystem::path TempDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("tp-gl-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(static_cast<long>(std::rand())));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(Png, WrittenFileReadsBackAndBadPathsAreNamed) {
    auto dir = TempDir();
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255,
                                      1,   2, 3, 255, 4, 5,   6, 255, 7, 8, 9,   255, 11, 12, 13, 255};
    std::string path = (dir / "small.png").string(), error;
    ASSERT_TRUE(GlBackend::WritePng(path, 4, 2, rgba, error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 32), rgba);
    stbi_image_free(back);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    std::string missing = (dir / "no-such-folder" / "x.png").string();
    EXPECT_FALSE(GlBackend::WritePng(missing, 4, 2, rgba, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_FALSE(GlBackend::WritePng(path, 5, 2, rgba, error)) << "a size that does not match the pixels";
    std::filesystem::remove_all(dir);
}

#if defined(TP_RUNNER)
TEST(RunnerScreenshot, WritesTheLastFrameAtTheScreenSize) {
    std::string why;
    if (!Context(why)) GTEST_SKIP() << "no offscreen OpenGL ES context: " << why;
    auto dir = TempDir();
    std::string png = (dir / "shot.png").string();
    std::string said = (dir / "said.txt").string();
    std::string command = std::string(kChildEnvironment) + TP_RUNNER + " --screenshot " + png +
                          " --frames 20 --seed 3 --screen 360x640 --data-dir " + (dir / "data").string() + " --input " +
                          TP_FIXTURES_DIR + "/input/tap_once.txt > " + said + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // It says which file it wrote.
    {
        std::FILE* f = std::fopen(said.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[4096] = {};
        std::size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        EXPECT_EQ(std::string(line, n), "toothpaste: wrote " + png + " (360x640)\n");
    }
    int w = 0, h = 0, n = 0;
    ASSERT_NE(stbi_info(png.c_str(), &w, &h, &n), 0);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    // A file that cannot be written fails the run and says where.
    std::string bad = (dir / "missing" / "shot.png").string();
    std::string failing = std::string(kChildEnvironment) + TP_RUNNER + " --screenshot " + bad +
                          " --frames 2 --data-dir " + (dir / "data").string() + " > " + (dir / "out.txt").string() +
                          " 2>&1";
    EXPECT_NE(std::system(failing.c_str()), 0);
    std::FILE* f = std::fopen((dir / "out.txt").string().c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[4096] = {};
    std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(buffer, got).find(bad), std::string::npos);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace

// ---------------------------------------------------------------- text contrast

// Relative luminance of an sRGB pixel, and the contrast ratio of two.
double Luminance(Pixel p) {
    auto linear = [](int c) {
        double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}
double Contrast(Pixel a, Pixel b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text the screen overlay shows, in frames of the situations a player
// meets, stands out from what is behind it by at least 4.5:1. What is behind
// a text is the same frame drawn without it; the text is what it changes. The
// contrast of a glyph is that of its fully drawn pixels (the 90th percentile
// of the changed pixels: edges blend into the background by design).
TEST(TextContrast, EveryHudTextStandsOutFromWhatIsBehindIt) {
    std::string why;
    if (!Context(why)) GTEST_SKIP() << "no offscreen OpenGL ES context: " << why;
    GlRender::Renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(GlRender::kDefaultFontPath, error)) << error;
    auto route = [](const char* name) { return TestSupport::ReadAll(std::string(TP_FIXTURES_DIR) + "/input/" + name); };
    struct Moment {
        const char* what;
        std::string input;
        int frames;
    };
    const Moment moments[] = {
        {"start screen", "", 30},
        {"first level, the drag hint", "0.5 down 270 800\n0.6 up\n", 100},
        {"a hit: flash and cost", "0.5 down 270 800\n0.6 up\n", 137},
        {"paste running low", "0.5 down 270 800\n0.6 up\n", 320},
        {"mid-play", route("steer_to_win.txt"), 400},
        {"settings open", route("settings_haptics_off.txt"), 52},
        {"lottery after three picks", route("win_and_pick.txt"), 1160},
        {"lose panel", "0.5 down 270 800\n0.6 up\n", 500},
    };
    auto dir = TempDir();
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        auto data = dir / std::to_string(&m - moments);
        std::filesystem::create_directories(data);
        TestSupport::ContentSession run(data, 7, m.input, kLevel);
        run.GetWorld().SetScreenSize(kWidth, kHeight);
        run.Frames(m.frames);
        auto draw = [&] {
            renderer.Render(run.GetWorld(), kWidth, kHeight);
            std::vector<std::uint8_t> rgba;
            renderer.ReadPixels(rgba);
            return Frame(std::move(rgba), kWidth, kHeight);
        };
        Frame with = draw();
        std::vector<Platform::Text*> texts;
        Platform::Scenes::FindAll(texts);
        int measured = 0;
        for (Platform::Text* text : texts) {
            if (text->GetText().empty() || text->color.a <= 0 || !text->IsActiveAndEnabled()) continue;
            float alpha = text->color.a;
            text->color.a = 0;
            Frame without = draw();
            text->color.a = alpha;
            Platform::ScreenRect r = text->GetGameObject().GetComponent<Platform::RectTransform>()->ScreenRectangle();
            std::vector<double> contrasts;
            for (int y = std::max(0, kHeight - static_cast<int>(r.max.y) - 2);
                 y < std::min(kHeight, kHeight - static_cast<int>(r.min.y) + 2); ++y)
                for (int x = std::max(0, static_cast<int>(r.min.x) - 2);
                     x < std::min(kWidth, static_cast<int>(r.max.x) + 2); ++x) {
                    Pixel a = with.At(x, y), b = without.At(x, y);
                    if (a.r != b.r || a.g != b.g || a.b != b.b) contrasts.push_back(Contrast(a, b));
                }
            if (contrasts.size() < 20) continue;  // covered by something drawn over it
            std::sort(contrasts.begin(), contrasts.end());
            double strong = contrasts[contrasts.size() * 9 / 10];
            EXPECT_GE(strong, 4.5) << text->GetGameObject().Path() << " \"" << text->GetText() << "\"";
            ++measured;
        }
        EXPECT_GT(measured, 0);
    }
    renderer.Release();
}
namespace {

// Sets the power of every bend material drawn in the level.
void SetBendPower(float power) {
    std::vector<Platform::MeshRenderer*> renderers;
    for (Platform::GameObject* root : Platform::Scenes::Roots()) root->GetComponentsInChildren(renderers, true);
    for (Platform::MeshRenderer* r : renderers)
        if (Platform::Material* m = r->SharedMaterial(); m && m->shader.rfind("bend", 0) == 0)
            m->SetFloat("_Power", power);
}

TEST_F(LevelRender, BendMaterialCurvesTheTrackAwayAndShowsTheHorizon) {
    Play(60);
    auto* camera = Platform::Scenes::FindFirstActive<Platform::Camera>();
    ASSERT_NE(camera, nullptr);
    // The sky, under the start screen's veil or not: blue well above red.
    auto sky = [](Pixel p) { return p.b > p.r + 40; };
    // The level's own bend, as its components set it about the tube.
    Frame bent = Render();
    SetBendPower(0);
    Frame flat = Render();
    if (const char* out = std::getenv("TP_GL_TEST_OUT")) {
        std::string error;
        GlBackend::WritePng(std::string(out) + "/flat.png", kWidth, kHeight, flat.Bytes(), error);
        GlBackend::WritePng(std::string(out) + "/bent.png", kWidth, kHeight, bent.Bytes(), error);
    }
    // The far track sinks below a horizon: more sky in the upper half...
    int flatSky = flat.Count(0, 0, kWidth, kHeight / 2, sky);
    int bentSky = bent.Count(0, 0, kWidth, kHeight / 2, sky);
    EXPECT_GT(bentSky, flatSky + kWidth * 40) << flatSky << " " << bentSky;
    // ...while the track right under the tube stays where it was.
    int near = 0;
    for (int y = kHeight - 200; y < kHeight - 100; ++y)
        for (int x = 0; x < kWidth; ++x) near += std::abs(flat.At(x, y).r - bent.At(x, y).r) <= 24 ? 1 : 0;
    EXPECT_GT(near, kWidth * 100 * 8 / 10);
}

}  // namespace
