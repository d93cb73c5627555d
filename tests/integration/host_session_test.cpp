// The session every host runs the game through (engine/host.h), on the real
// content: the fixed step makes the play independent of the display's rate,
// a stall costs at most the cap, leaving pauses without losing input or
// jumping time, and a swipe across the same share of any screen steers the
// same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/registration.h"
#include "backends/headless/headless.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/trace.h"
#include "gameplay/SwipeController.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "tests/support/GameStart.h"

namespace {

constexpr int kLevel = 1;
constexpr std::uint64_t kSeed = 3;

// A host that keeps its storage in memory, collects the trace and the error
// lines and counts the frames shown.
class CountingHost final : public Engine::Host {
public:
    Engine::HostServices Services() override {
        Engine::HostServices services;
        services.trace = [this](std::string_view line) { trace.emplace_back(line); };
        services.log = [this](Platform::LogLevel level, std::string_view text) {
            if (level == Platform::LogLevel::Error) errors.emplace_back(text);
        };
        return services;
    }
    void Present(Engine::World&, int width, int height) override {
        ++presented;
        lastWidth = width;
    }
    int presented = 0;
    int lastWidth = 0;
    std::vector<std::string> trace;
    std::vector<std::string> errors;
};

// A session on the real content with the trace collected, the level loaded.
class RealSession {
public:
    explicit RealSession(int width = 540, int height = 960) : session(host), trace(host.trace), errors(host.errors) {
        session.SetSurface(width, height);
        Engine::StartOptions start = TestSupport::GameStart(kSeed);
        std::string error;
        EXPECT_TRUE(session.Start(start, error)) << error;
        session.Play(kLevel);
    }
    // The script of tests/fixtures/input, played by game time.
    void Script(const std::string& file) {
        auto script = Headless::InputScript::Load(std::string(TP_FIXTURES_DIR) + "/input/" + file);
        ASSERT_TRUE(script.Ok());
        _player = Headless::ScriptPlayer(std::move(script), session);
        _player.Play(session);
    }
    // The trace from the level's load on (the run's own lines, and its
    // surface in the "run" event, differ by host).
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const std::string& line : trace)
            if (line.find("\"event\":\"log\"") == std::string::npos &&
                line.find("\"event\":\"run\"") == std::string::npos)
                out.push_back(line);
        return out;
    }
    float TubeX() {
        auto* swipe = Platform::Scenes::FindFirstActive<Project::Scripts::ToothPaste::SwipeController>();
        return swipe ? swipe->GetTransform().Position().x : NAN;
    }

    CountingHost host;
    Engine::Session session;
    std::vector<std::string>& trace;
    std::vector<std::string>& errors;

private:
    Headless::ScriptPlayer _player;
};

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(StepClock, TurnsRealTimeIntoCappedFixedSteps) {
    struct Case {
        const char* what;
        std::vector<double> frames;  // real seconds of each displayed frame
        std::vector<int> steps;      // steps each one runs
    };
    const double s = 1.0 / 60.0;
    const Case cases[] = {
        {"60 Hz: one a frame", {s, s, s}, {1, 1, 1}},
        {"30 Hz: two a frame", {2 * s, 2 * s}, {2, 2}},
        {"144 Hz: the remainder carries", {1 / 144.0, 1 / 144.0, 1 / 144.0, 1 / 144.0, 1 / 144.0}, {0, 0, 1, 0, 1}},
        {"a 2 s stall runs the cap, then no catching up", {2.0, s, s}, {Engine::kMostStepsPerFrame, 1, 1}},
        {"nothing for a clock that went back or broke", {-1.0, NAN, INFINITY, s}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Engine::StepClock clock;
        std::vector<int> got;
        for (double f : c.frames) got.push_back(clock.Advance(f));
        EXPECT_EQ(got, c.steps) << c.what;
    }
}

TEST(HostSession, TheSamePlayAt30_60And144FramesASecond) {
    std::vector<std::string> reference;
    long steps = 0;
    for (int fps : {60, 30, 144}) {
        RealSession run;
        run.Script("steer_to_win.txt");
        run.session.SetStepLimit(900);
        int frames = 0;
        while (run.session.Running()) run.session.Frame(static_cast<double>(frames++) / fps);
        ASSERT_TRUE(run.errors.empty()) << run.errors[0];
        std::vector<std::string> events = run.Events();
        EXPECT_TRUE(Contains(events, "\"phase\":\"FinishWin\"") && Contains(events, "\"IsWin\":true"))
            << fps << " frames a second";
        EXPECT_EQ(run.host.presented, frames);
        if (reference.empty()) {
            reference = events;
            steps = run.session.Steps();
            // About as many frames as 15 s of play take at 60 Hz.
            EXPECT_NEAR(frames, 900, 2);
        } else {
            EXPECT_EQ(run.session.Steps(), steps);
            EXPECT_EQ(events.size(), reference.size()) << fps << " frames a second";
            for (std::size_t i = 0; i < std::min(events.size(), reference.size()); ++i)
                if (events[i] != reference[i]) {
                    ADD_FAILURE() << fps << " frames a second, line " << i << ": " << events[i] << " instead of "
                                  << reference[i];
                    break;
                }
        }
    }
}

TEST(HostSession, AStallAdvancesTheGameByAtMostTheCap) {
    RealSession run;
    double now = 0;
    for (int i = 0; i < 60; ++i) run.session.Frame(now += 1.0 / 60);
    long before = run.session.Steps();
    double time = Platform::Time::UnscaledTime();
    EXPECT_EQ(run.session.Frame(now += 2.0), Engine::kMostStepsPerFrame);
    EXPECT_EQ(run.session.Steps() - before, Engine::kMostStepsPerFrame);
    EXPECT_NEAR(Platform::Time::UnscaledTime() - time, Engine::kMostStepsPerFrame * Engine::kStepSeconds, 1e-5);
    EXPECT_EQ(run.session.Frame(now += 1.0 / 60), 1);
}

TEST(HostSession, PausingLosesNoInputAndJumpsNoTime) {
    RealSession run;
    std::vector<bool> heard;
    int listener = Platform::Application::AddPauseListener([&](bool paused) { heard.push_back(paused); });
    double now = 0;
    for (int i = 0; i < 40; ++i) run.session.Frame(now += 1.0 / 60);
    ASSERT_TRUE(Engine::ElementCentre("Canvas/StartScreen/View"));

    // A tap on the start screen and a press held, both still queued when the
    // player leaves.
    const Engine::ScreenScale& screen = run.session.Screen();
    Platform::Vector2 at = screen.ToSurface(*Engine::ElementCentre("Canvas/StartScreen/View"));
    run.session.PointerDown(at.x, at.y);
    run.session.PointerUp(at.x, at.y);
    run.session.PointerDown(270, 800);
    long steps = run.session.Steps();
    double time = Platform::Time::UnscaledTime();
    run.session.Leave();
    EXPECT_TRUE(run.session.Paused() && Platform::Application::Paused());
    Platform::GameObject* overlay = Platform::Scenes::Find("PauseOverlay/Label");
    ASSERT_TRUE(overlay && Engine::ElementCentre("PauseOverlay/Label"));
    EXPECT_EQ(overlay->GetComponent<Platform::Text>()->GetText(), "tap to continue");

    // Ten seconds away, frames still shown: the game does not move.
    for (int i = 0; i < 600; ++i) run.session.Frame(now += 1.0 / 60);
    EXPECT_EQ(run.session.Steps(), steps);
    EXPECT_EQ(run.session.Advance(5), 0);
    run.session.Return();
    EXPECT_TRUE(run.session.Paused()) << "coming back waits for a tap";

    // The tap that continues is the overlay's: press and release.
    run.session.PointerDown(100, 100);
    run.session.PointerUp(100, 100);
    EXPECT_FALSE(run.session.Paused());
    EXPECT_FALSE(Engine::ElementCentre("PauseOverlay/Label")) << "the overlay is gone";
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // What was queued arrives in order, one step each, and time goes on
    // from where it stopped.
    struct Seen {
        bool down, held, up;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 5; ++i) {
        run.session.Frame(now += 1.0 / 60);
        seen.push_back({Platform::Input::PointerDown(), Platform::Input::PointerHeld(), Platform::Input::PointerUp()});
    }
    EXPECT_EQ(run.session.Steps(), steps + 5);
    EXPECT_NEAR(Platform::Time::UnscaledTime() - time, 5 * Engine::kStepSeconds, 1e-5);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].down && seen[0].held);  // the start-screen tap
    EXPECT_TRUE(seen[1].up && !seen[1].held);
    EXPECT_TRUE(seen[2].down && seen[2].held);                   // the held press
    EXPECT_TRUE(seen[3].up && !seen[3].held);                    // let go by the pause
    EXPECT_TRUE(!seen[4].down && !seen[4].held && !seen[4].up);  // and nothing of the overlay's tap
    EXPECT_TRUE(Contains(run.Events(), "\"phase\":\"Game\"")) << "the tap queued before leaving started the level";
    EXPECT_TRUE(Contains(run.Events(), "\"event\":\"pause\"") && Contains(run.Events(), "\"event\":\"resume\""));
    Platform::Application::RemovePauseListener(listener);
}

// Back in a level in play, the game waits for a count of "3", "2", "1" (a
// second of steps) before it moves on: the steps due meanwhile go to the
// count, none to the game, and a press made during it reaches the game
// after it. Leaving again during the count starts it over on the way back.
TEST(HostSession, PlayResumedAfterAPauseCountsInWithoutSteppingTheGame) {
    RealSession run;
    run.session.Advance(40);
    Platform::Vector2 at = run.session.Screen().ToSurface(*Engine::ElementCentre("Canvas/StartScreen/View"));
    run.session.PointerDown(at.x, at.y);
    run.session.PointerUp(at.x, at.y);
    run.session.Advance(30);
    ASSERT_GT(Platform::Time::TimeScale(), 0) << "the level is in play";
    auto count = []() -> std::string {
        Platform::GameObject* label = Platform::Scenes::Find("CountIn/Label");
        return label && label->ActiveInHierarchy() ? label->GetComponent<Platform::Text>()->GetText() : "";
    };
    auto pauseAndContinue = [&] {
        run.session.Leave();
        run.session.Return();
        run.session.PointerDown(100, 100);
        run.session.PointerUp(100, 100);
    };
    pauseAndContinue();
    EXPECT_FALSE(run.session.Paused());
    EXPECT_EQ(run.session.CountingIn(), Engine::Session::kCountInSteps);
    long steps = run.session.Steps();
    std::vector<std::string> beats;
    for (int i = 0; i < Engine::Session::kCountInSteps; ++i) {
        beats.push_back(count());
        if (i == 30) {
            // A press in the middle of the count waits for the game.
            run.session.PointerDown(270, 800);
        }
        EXPECT_EQ(run.session.Advance(1), 0) << "step " << i << " of the count";
    }
    EXPECT_EQ(run.session.Steps(), steps);
    EXPECT_EQ(beats[0], "3");
    EXPECT_EQ(beats[20], "2");
    EXPECT_EQ(beats[40], "1");
    EXPECT_EQ(beats[59], "1");
    EXPECT_EQ(count(), "") << "the count is gone at its end";
    EXPECT_EQ(run.session.Advance(1), 1);
    EXPECT_TRUE(Platform::Input::PointerDown()) << "the press made during the count";

    run.session.PointerUp(270, 800);
    pauseAndContinue();
    run.session.Advance(30);
    pauseAndContinue();
    EXPECT_EQ(run.session.CountingIn(), Engine::Session::kCountInSteps) << "left during the count: it starts over";
}

TEST(HostSession, TheSameShareOfAnyScreenSteersTheSame) {
    // The script is written for 540x960; each screen gets it at the same
    // fraction of its width and height, through the host's pointer path.
    auto script = Headless::InputScript::Load(std::string(TP_FIXTURES_DIR) + "/input/steer_to_win.txt");
    ASSERT_TRUE(script.Ok());
    struct Screen {
        int width, height;
    };
    std::vector<std::vector<float>> paths;
    for (Screen s : {Screen{390, 844}, Screen{1440, 3200}, Screen{540, 960}}) {
        RealSession run(s.width, s.height);
        EXPECT_EQ(run.session.GetWorld().ScreenWidth(), Engine::kReferenceWidth);
        std::size_t next = 0;
        std::vector<float> path;
        for (int i = 0; i < 600; ++i) {
            double t = static_cast<double>(run.session.Steps()) * Engine::kStepSeconds + 1e-7;
            for (; next < script.Events().size() && script.Events()[next].time <= t; ++next) {
                const Headless::ScriptEvent& e = script.Events()[next];
                float x = e.point.x * s.width / 540.0f, y = e.point.y * s.height / 960.0f;
                if (e.action == Headless::ScriptAction::Down) run.session.PointerDown(x, y);
                if (e.action == Headless::ScriptAction::Move) run.session.PointerMove(x, y);
                if (e.action == Headless::ScriptAction::Up) run.session.PointerUp(x, y);
            }
            run.session.Advance(1);
            path.push_back(run.TubeX());
        }
        ASSERT_TRUE(run.errors.empty()) << run.errors[0];
        paths.push_back(std::move(path));
    }
    float farthest = 0;
    for (float x : paths[0]) farthest = std::max(farthest, std::fabs(x));
    EXPECT_GT(farthest, 1.0f) << "the tube was steered";
    for (std::size_t i = 0; i < paths[0].size(); ++i) {
        ASSERT_NEAR(paths[0][i], paths[1][i], 1e-3) << "step " << i;
        ASSERT_NEAR(paths[0][i], paths[2][i], 1e-3) << "step " << i;
    }
}

// The game's screen is 540 wide, its height in proportion to the play area:
// the whole surface up to 3:4, a centred column of that shape on anything
// wider (a landscape window), unless the run asks for the whole surface.
TEST(ScreenScale, TheGameSeesAScreen540PixelsWide) {
    struct Case {
        int width, height;
        float widest;
        int gameHeight, playX, playWidth;
    };
    const Case cases[] = {{390, 844, Engine::kWidestPlayAspect, 1169, 0, 390},
                          {1440, 3200, Engine::kWidestPlayAspect, 1200, 0, 1440},
                          {540, 960, Engine::kWidestPlayAspect, 960, 0, 540},
                          {768, 1024, Engine::kWidestPlayAspect, 720, 0, 768},
                          {1280, 720, Engine::kWidestPlayAspect, 720, 370, 540},
                          {1920, 1080, Engine::kWidestPlayAspect, 720, 555, 810},
                          {1280, 720, 0, 304, 0, 1280}};
    for (const Case& c : cases) {
        Engine::ScreenScale s(c.width, c.height, c.widest);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(s.GameWidth(), 540);
        EXPECT_EQ(s.GameHeight(), c.gameHeight);
        EXPECT_EQ(s.Play().x, c.playX);
        EXPECT_EQ(s.Play().width, c.playWidth);
        EXPECT_EQ(s.Play().height, c.height);
        // Corners of the play area: its top-left is the game's top-left, y up.
        Platform::Vector2 topLeft = s.ToGame(static_cast<float>(c.playX), 0);
        EXPECT_NEAR(topLeft.x, 0, 1e-3);
        EXPECT_NEAR(topLeft.y, static_cast<float>(c.gameHeight), 1e-3);
        Platform::Vector2 corner = s.ToGame(static_cast<float>(c.playX + c.playWidth), static_cast<float>(c.height));
        EXPECT_NEAR(corner.x, 540, 1e-3);
        EXPECT_NEAR(corner.y, 0, 1e-3);
        Platform::Vector2 back = s.ToSurface(s.ToGame(123, 45));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, 45, 1e-3);
    }
}

}  // namespace
