// The headless backend: input scripts are parsed with errors naming file and
// line, and the script player turns them into the pointer and key states of
// a session's steps.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/log.h"
#include "platform/input.h"

namespace {

using Headless::InputScript;
using Headless::ScriptPlayer;

TEST(InputScript, ParsesEveryAction) {
    InputScript s = InputScript::Parse(
        "# a comment\n"
        "\n"
        "0.5 down 10 20   # trailing comment\r\n"
        "0.5 move 11.5 21\n"
        "1   up\n"
        "1.2 key-down space\n"
        "1.3 key-up SPACE\n"
        "2   tap-on Canvas/Start Button\n",
        "input.txt");
    ASSERT_TRUE(s.Ok()) << s.Errors()[0];
    ASSERT_EQ(s.Events().size(), 6u);
    EXPECT_EQ(s.Events()[0].action, Headless::ScriptAction::Down);
    EXPECT_EQ(s.Events()[0].point, Platform::Vector2(10, 20));
    EXPECT_EQ(s.Events()[0].line, 3);
    EXPECT_EQ(s.Events()[1].point, Platform::Vector2(11.5f, 21));
    EXPECT_EQ(s.Events()[3].key, Platform::Key::Space);
    EXPECT_EQ(s.Events()[5].path, "Canvas/Start Button");
    EXPECT_DOUBLE_EQ(s.Duration(), 2.0);
}

TEST(InputScript, BadLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 jump", "input.txt:1: unknown action \"jump\""},
        {"\n\nsoon up", "input.txt:3: expected a time in seconds, got \"soon\""},
        {"-1 move 1 1", "input.txt:1: expected a time in seconds, got \"-1\""},
        {"nan move 1 1", "input.txt:1: expected a time in seconds, got \"nan\""},
        {"1", "input.txt:1: missing action after the time"},
        {"0 down 5", "input.txt:1: down needs X Y in pixels, got \"5\""},
        {"0 move x 5", "input.txt:1: move needs X Y in pixels, got \"x 5\""},
        {"0 down 1 2 3", "input.txt:1: unexpected \"3\" after down"},
        {"0 up", "input.txt:1: up while the pointer is not down"},
        {"0 down 1 1\n1 down 2 2", "input.txt:2: down while the pointer is already down (since line 1)"},
        {"0 key-down Q", "input.txt:1: unknown key \"Q\" (keys: W A S D Space Escape Enter Left Right Up Down)"},
        {"0 key-up w", "input.txt:1: key-up W while it is not down"},
        {"0 tap-on", "input.txt:1: tap-on needs an object path"},
        {"2 move 1 1\n1 move 1 1", "input.txt:2: time 1 is before the previous action's"},
        {"1 move 1 1\n1e300 up", "input.txt:2: time 1e300 is past the longest input file (86400 seconds, a day)"},
    };
    for (const Case& c : cases) {
        InputScript s = InputScript::Parse(c.text, "input.txt");
        ASSERT_EQ(s.Errors().size(), 1u) << c.text;
        EXPECT_EQ(s.Errors()[0], c.error);
    }
}

TEST(InputScript, UnreadableFileIsAnError) {
    InputScript s = InputScript::Load("/nonexistent/input.txt");
    ASSERT_FALSE(s.Ok());
    EXPECT_NE(s.Errors()[0].find("/nonexistent/input.txt: cannot read"), std::string::npos);
}

// What the world saw as input in each step.
struct Seen {
    bool down, held, up;
    Platform::Vector2 pointer;
    bool spaceDown, spaceHeld, spaceUp;
};

// A script played into a session on the null host, and whatever else the
// run feeds each step after it (a bot).
struct ScriptedRun {
    Headless::NullHost host;
    Engine::Session session{host};
    ScriptPlayer player;

    std::vector<Seen> Play(long steps, std::function<void(Engine::InputEvents&)> more = {}) {
        session.SetStepInput([this, more](Engine::InputEvents& input) {
            player.Apply(session.Elapsed(), input);
            if (more) more(input);
        });
        std::vector<Seen> seen;
        for (long i = 0; i < steps; ++i) {
            session.Advance(1);
            seen.push_back(
                {Platform::Input::PointerDown(), Platform::Input::PointerHeld(), Platform::Input::PointerUp(),
                 Platform::Input::PointerPosition(), Platform::Input::KeyDown(Platform::Key::Space),
                 Platform::Input::KeyHeld(Platform::Key::Space), Platform::Input::KeyUp(Platform::Key::Space)});
        }
        return seen;
    }
};

TEST(ScriptPlayer, AppliesActionsAtTheirStepInTheGamesPixels) {
    ScriptedRun run;
    // 100x200 real pixels are 540x1080 to the game: 5.4 game pixels a pixel,
    // counted from the bottom.
    run.session.SetSurface(100, 200);
    // Step k starts at k/60 s: 0.05 s is due before step 3.
    run.player = ScriptPlayer(
        InputScript::Parse("0 down 10 20\n0.05 move 30 50\n0.05 up\n0.05 key-down space\n0.1 key-up space", "in"),
        run.session);
    std::vector<Seen> f = run.Play(8);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_TRUE(f[0].down && f[0].held && !f[0].up);
    EXPECT_EQ(f[0].pointer, Platform::Vector2(54, 972));
    EXPECT_TRUE(!f[1].down && f[1].held);
    EXPECT_TRUE(f[3].up && !f[3].held);
    EXPECT_EQ(f[3].pointer, Platform::Vector2(162, 810));
    EXPECT_TRUE(f[3].spaceDown && f[3].spaceHeld);
    EXPECT_TRUE(!f[4].spaceDown && f[4].spaceHeld);
    EXPECT_TRUE(f[6].spaceUp && !f[6].spaceHeld);
    EXPECT_TRUE(!f[7].up && !f[7].spaceUp);
    EXPECT_TRUE(run.player.Finished());
}

TEST(ScriptPlayer, PressAndReleaseDueTogetherLandInSeparateSteps) {
    ScriptedRun run;
    run.player = ScriptPlayer(InputScript::Parse("0 down 1 1\n0.001 up\n0.002 down 2 2\n0.003 up", "in"), run.session);
    std::vector<Seen> f = run.Play(5);
    EXPECT_TRUE(f[0].down && !f[0].up);
    EXPECT_TRUE(f[1].up && !f[1].down);
    EXPECT_TRUE(f[2].down && !f[2].up);
    EXPECT_TRUE(f[3].up && !f[3].down);
    EXPECT_FALSE(f[4].down || f[4].up || f[4].held);
}

TEST(ScriptPlayer, TapOnPressesInOneStepAndReleasesInTheNext) {
    ScriptedRun run;
    std::vector<std::string> asked;
    run.player = ScriptPlayer(InputScript::Parse("0 tap-on Canvas/Play\n0 tap-on Canvas/Missing", "taps.txt"),
                              [&](std::string_view path) -> std::optional<Platform::Vector2> {
                                  asked.emplace_back(path);
                                  if (path == "Canvas/Play") return Platform::Vector2(40, 60);
                                  return std::nullopt;
                              });
    Engine::LogCapture log;
    std::vector<Seen> f = run.Play(3);
    EXPECT_TRUE(f[0].down && f[0].held);
    EXPECT_EQ(f[0].pointer, Platform::Vector2(40, 60));
    EXPECT_TRUE(f[1].up && !f[1].held);
    EXPECT_EQ(asked, (std::vector<std::string>{"Canvas/Play", "Canvas/Missing"}));
    EXPECT_EQ(run.player.InputErrorCount(), 1);
    EXPECT_TRUE(log.Contains("taps.txt:2: tap-on: no active user-interface element \"Canvas/Missing\""));
}

TEST(ScriptPlayer, TheRunsOwnInputFollowsTheScript) {
    ScriptedRun run;
    run.player = ScriptPlayer(InputScript::Parse("0 key-down space", "in"), run.session);
    int calls = 0;
    std::vector<Seen> f = run.Play(5, [&](Engine::InputEvents& input) {
        // Went-down and went-up flags of the last step are cleared already.
        EXPECT_FALSE(input.pointerWentDown || input.pointerWentUp);
        if (calls == 0) {
            EXPECT_TRUE(input.keysWentDown[static_cast<int>(Platform::Key::Space)]);
        }
        if (calls == 1) {
            input.pointer = {5, 6};
            input.pointerHeld = input.pointerWentDown = true;
        }
        if (calls == 3) {
            input.pointerHeld = false;
            input.pointerWentUp = true;
        }
        ++calls;
    });
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(f[1].down && f[1].held);
    EXPECT_EQ(f[1].pointer, Platform::Vector2(5, 6));
    EXPECT_TRUE(!f[2].down && f[2].held);
    EXPECT_TRUE(f[3].up && !f[3].held);
    EXPECT_FALSE(f[4].down || f[4].up || f[4].held);
}

}  // namespace
