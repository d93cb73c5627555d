// The desktop window on a display without a window manager (ctest runs these
// under xvfb-run; elsewhere they skip): a window that never had focus plays,
// and losing focus pauses only once it was had.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/registration.h"
#include "backends/desktop/window.h"
#include "engine/host.h"
#include "engine/preferences.h"
#include "engine/trace.h"
#include "platform/scene.h"
#include "tests/support/GameStart.h"

namespace {

constexpr int kLevel = 1;
// Frames drawn before the test closes the window; focus changes come at
// frames before it.
constexpr int kFramesShown = 40;

// A host that draws into the window and closes it after kFramesShown frames,
// calling at() at each frame first.
class WindowHost final : public Engine::Host {
public:
    Engine::HostServices Services() override {
        Engine::HostServices services;
        services.trace = [this](std::string_view line) { trace.emplace_back(line); };
        return services;
    }
    void Present(Engine::World& world, int width, int height) override { window->Present(world, width, height); }
    void AfterFrame() override {
        if (at) at(++shown);
        if (shown >= kFramesShown) window->Close();
    }
    GlBackend::Window* window = nullptr;
    std::function<void(int)> at;
    int shown = 0;
    std::vector<std::string> trace;
};

struct FocusCase {
    const char* name;
    // Focus changes: at frame, gained (true) or lost (false).
    std::vector<std::pair<int, bool>> changes;
    bool paused;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class Window : public testing::TestWithParam<FocusCase> {};

// Without a window manager GLFW gives a new window focus itself; a display
// that does not (a kiosk, a remote desktop) is what the hint stands for.
// The hint outlives Window::Open's own glfwInit, which is then a no-op.
TEST_P(Window, PausesOnlyWhenFocusOnceHadIsLost) {
    std::string why = GlBackend::Window::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    const char* glfwWhy = nullptr;
    ASSERT_TRUE(glfwInit()) << (glfwGetError(&glfwWhy), glfwWhy ? glfwWhy : "");
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    std::unique_ptr<GlBackend::Window> window = GlBackend::Window::Open(540, 960, "window_test", why);
    ASSERT_TRUE(window) << why;
    ASSERT_FALSE(window->HadFocus()) << "the display gave the window focus";

    WindowHost host;
    host.window = window.get();
    host.at = [&](int frame) {
        for (auto [at, gained] : GetParam().changes)
            if (at == frame) window->FocusChanged(gained);
    };
    {
        Engine::Session session(host);
        Engine::StartOptions start = TestSupport::GameStart(1);
        std::string error;
        ASSERT_TRUE(session.Start(start, error)) << error;
        session.Play(kLevel);
        window->Run(session);
        EXPECT_EQ(session.Paused(), GetParam().paused);
        EXPECT_EQ(Platform::Scenes::Find("PauseOverlay") != nullptr, GetParam().paused)
            << "the overlay is shown exactly when paused";
        session.Shutdown();
    }
    EXPECT_EQ(host.shown, kFramesShown);
    bool levelShown = false;
    for (const std::string& line : host.trace)
        levelShown = levelShown || line.find("\"event\":\"scene\",\"index\":1") != std::string::npos;
    EXPECT_TRUE(levelShown) << "level 1 was never loaded";
}

INSTANTIATE_TEST_SUITE_P(Focus, Window,
                         testing::Values(FocusCase{"NeverFocused", {}, false},
                                         FocusCase{"LostWithoutHaving", {{5, false}}, false},
                                         FocusCase{"HadAndLost", {{5, true}, {10, false}}, true},
                                         FocusCase{"LostAndBack", {{5, true}, {10, false}, {15, true}}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string RunRunner(const std::string& args, int& status) {
    std::string data = testing::TempDir() + "window_runner_data";
    std::filesystem::create_directories(data);
    // Under AddressSanitizer the software GL driver's own leaks would fail
    // the child at its exit (this executable turns leak checks off for itself).
    std::string command =
        "ASAN_OPTIONS=detect_leaks=0 '" TP_RUNNER "' --scene 1 --frames 60 --data-dir '" + data + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run " + command;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

// The runner itself, as ./play.sh starts it on a display without a window
// manager: the level plays (its frames run, no pause is traced).
TEST(WindowRunner, PlaysWithoutFocus) {
    if (!GlBackend::Window::Unavailable().empty()) GTEST_SKIP() << GlBackend::Window::Unavailable();
    int status = -1;
    std::string out = RunRunner("--mute --trace", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"event\":\"log\",\"level\":\"info\",\"text\":\"window of"), std::string::npos)
        << "the runner did not open a window:\n"
        << out;
    EXPECT_EQ(out.find("\"event\":\"pause\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"event\":\"end\",\"frames\":60"), std::string::npos) << out;
}

// With sound and no sound card (a virtual display has none): no line from
// ALSA or OpenAL Soft, no information lines, at most our one warning; the
// information lines are there with --verbose.
TEST(WindowRunner, QuietByDefault) {
    if (!GlBackend::Window::Unavailable().empty()) GTEST_SKIP() << GlBackend::Window::Unavailable();
    int status = -1;
    std::string out = RunRunner("", status);
    EXPECT_EQ(status, 0) << out;
    for (const char* noise : {"ALSA lib", "AL lib", "[info]"}) EXPECT_EQ(out.find(noise), std::string::npos) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("[warning] no sound: ", 0), 0u) << "unexpected line: " << line;
    std::string verbose = RunRunner("--verbose --mute", status);
    EXPECT_EQ(status, 0) << verbose;
    EXPECT_NE(verbose.find("[info] window of"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("[info] asdsad"), std::string::npos) << verbose;
}

}  // namespace
