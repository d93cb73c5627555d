// Button presses through the ordinary pointer path: a press and a release over
// the same usable button selects it and runs its callbacks once, in order,
// each guarded; anything else presses nothing.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless.h"
#include "engine/log.h"
#include "engine/registration.h"
#include "engine/ui_events.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "tests/support/TestScene.h"

namespace {

using Platform::Button;
using Platform::GameObject;
using Platform::Vector2;

// What the callbacks did, in order.
std::vector<std::string> g_calls;

// Feeds pointer input to a world frame by frame and checks which button callbacks ran, and in what
// order. Clicker's methods are registered as named actions, bound to buttons through onClick, and
// append to g_calls, which the tests compare as a whole. The ButtonPress fixture builds the screen
// anew for each test; Frame sets the input and then runs one frame, and Press strings frames into
// a click. Because g_calls and the selected object outlive a test, SetUp clears both. The last
// test sends a scripted tap through a session of its own instead.
class Clicker : public Platform::Component {
public:
    std::string label = "clicker";
    void Record() { g_calls.push_back(label); }
    void Fail() {
        // Recorded before the throw, so that a failed callback still shows its place in the order.
        g_calls.push_back(label + " failed");
        throw std::runtime_error("boom");
    }
    void Deactivate() {
        g_calls.push_back(label + " hides");
        // Hides the object this component sits on; attached to a button's own object, it hides the
        // button while its callbacks are running.
        GetGameObject().SetActive(false);
    }
};

// Notes the frame updates that see a release.
class Watcher : public Platform::Component {
public:
    void Update() override {
        if (Platform::Input::PointerUp()) g_calls.push_back("update");
    }
};

// Runs in every SetUp, so the same names are registered repeatedly in one process and registration
// has to accept that.
void RegisterKinds() {
    Engine::RegisterEngineKinds();
    Platform::Register<Clicker>("UiClicker");
    Platform::Register<Watcher>("UiWatcher");
    Platform::RegisterAction<Clicker, &Clicker::Record>("UiClicker::Record");
    Platform::RegisterAction<Clicker, &Clicker::Fail>("UiClicker::Fail");
    Platform::RegisterAction<Clicker, &Clicker::Deactivate>("UiClicker::Deactivate");
}

// A 100 x 100 pixel element with its bottom-left corner at (x, y), drawn by
// an image (canvas at one pixel per unit).
GameObject& Element(const char* name, GameObject& parent, float x, float y) {
    GameObject& o = TestSupport::Object(name, &parent);
    auto& rect = TestSupport::Attach<Platform::RectTransform>(o);
    // Anchors and pivot at the bottom-left make anchoredPosition the offset from the parent's
    // corner. A child at (10, 10) of a parent at (0, 0) covers (10, 10) to (110, 110).
    rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
    rect.anchoredPosition = {x, y};
    rect.sizeDelta = {100, 100};
    TestSupport::Attach<Platform::Image>(o);
    return o;
}

Button& ButtonOn(GameObject& o, std::initializer_list<std::pair<Clicker*, const char*>> callbacks) {
    auto& button = TestSupport::Attach<Button>(o);
    // Actions are looked up by name, so RegisterKinds must have run before.
    for (auto [target, action] : callbacks) button.onClick.emplace_back(target, Platform::FindAction(action));
    return button;
}

Clicker& NewClicker(GameObject& o, const char* label) {
    auto& c = TestSupport::Attach<Clicker>(o);
    c.label = label;
    return c;
}

// Two buttons side by side on a canvas: A at (0,0)-(100,100) with a label
// child, B at (200,0)-(300,100). A runs "a", B runs "b".
struct Screen {
    // Plain pointers into the loaded scene, filled in while it is built; they are good only until
    // the next SetUp replaces it.
    GameObject* canvas = nullptr;
    GameObject* a = nullptr;
    GameObject* label = nullptr;
    GameObject* b = nullptr;
    GameObject* overlay = nullptr;  // inactive; an image over A, no button
    Button* buttonA = nullptr;
    Button* buttonB = nullptr;
    Clicker* clickerA = nullptr;
    Clicker* clickerB = nullptr;
};

class ButtonPress : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterKinds();
        g_calls.clear();
        Platform::EventSystem::SetSelectedGameObject(nullptr);
        w.world.SetScreenSize(540, 960);
        w.Load(w.Add("Screen", [this](Engine::World&) {
            s.canvas = &TestSupport::Object("Canvas");
            // The same width as the screen set above, so one canvas unit is one pixel and the
            // tests can use element coordinates as pointer positions.
            TestSupport::Attach<Platform::Canvas>(*s.canvas).referenceWidth = 540;
            // The callback targets live on an object apart from the buttons, so hiding or
            // disabling a button leaves them usable.
            GameObject& system = TestSupport::Object("System");
            s.clickerA = &NewClicker(system, "a");
            s.clickerB = &NewClicker(system, "b");
            s.a = &Element("A", *s.canvas, 0, 0);
            // The label lies over the middle of A, so a press at kOnA meets the label first and
            // reaches the button through its parent.
            s.label = &Element("Label", *s.a, 10, 10);
            s.b = &Element("B", *s.canvas, 200, 0);
            s.buttonA = &ButtonOn(*s.a, {{s.clickerA, "UiClicker::Record"}});
            s.buttonB = &ButtonOn(*s.b, {{s.clickerB, "UiClicker::Record"}});
            // Created last, so it is drawn over A once a test activates it.
            s.overlay = &Element("Overlay", *s.canvas, 0, 0);
            s.overlay->SetActive(false);
        }));
    }

    // The three flags are independent, so a test can put a press and a release into a single
    // frame.
    void Frame(bool held, bool down, bool up, Vector2 at) {
        Engine::InputEvents input;
        input.pointerHeld = held;
        input.pointerWentDown = down;
        input.pointerWentUp = up;
        input.pointer = at;
        w.world.SetInput(input);
        w.world.RunFrame();
    }
    void Press(Vector2 down, Vector2 up) {
        Frame(true, true, false, down);
        Frame(false, false, true, up);
        // An idle frame after the release, in which a callback run a second time would show up in
        // g_calls.
        Frame(false, false, false, up);
    }

    TestSupport::World w;
    Screen s;
};

constexpr Vector2 kOnA{50, 50};
constexpr Vector2 kOnB{250, 50};
// Right of B, which ends at x = 300, and above both buttons.
constexpr Vector2 kNowhere{450, 500};

TEST_F(ButtonPress, PressRunsTheCallbacksOnceInOrderAndSelectsTheButton) {
    s.buttonA->onClick.emplace_back(s.clickerB, Platform::FindAction("UiClicker::Record"));
    Press(kOnA, kOnA);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Platform::EventSystem::CurrentSelectedGameObject(), s.a);

    g_calls.clear();
    Press(kOnB, kOnB);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b"}));
    EXPECT_EQ(Platform::EventSystem::CurrentSelectedGameObject(), s.b);
}

TEST_F(ButtonPress, PressesThatDoNothing) {
    struct Case {
        const char* name;
        void (*prepare)(Screen&);
        Vector2 down, up;
    };
    const Case cases[] = {
        {"not interactable", [](Screen& s) { s.buttonA->interactable = false; }, kOnA, kOnA},
        {"button disabled", [](Screen& s) { s.buttonA->SetEnabled(false); }, kOnA, kOnA},
        {"down on one button, up on another", [](Screen&) {}, kOnA, kOnB},
        {"down on nothing, up on a button", [](Screen&) {}, kNowhere, kOnA},
        {"down on a button, up beside it", [](Screen&) {}, kOnA, kNowhere},
        {"covered by an image that is no button", [](Screen& s) { s.overlay->SetActive(true); }, kOnA, kOnA},
        {"image not a raycast target",
         [](Screen& s) {
             // Both changes are needed: with the label still active, the hit on it would lead up
             // to A's button.
             s.a->GetComponent<Platform::Image>()->raycastTarget = false;
             s.label->SetActive(false);
         },
         kOnA, kOnA},
        // The button of a hit that is not interactable takes the press: the
        // button behind it does not get it.
        {"not interactable over another button",
         [](Screen& s) {
             // B is a later sibling than A, so at the same position it covers A and takes the hit
             // at kOnA.
             s.b->GetComponent<Platform::RectTransform>()->anchoredPosition = {0, 0};
             s.buttonB->interactable = false;
         },
         kOnA, kOnA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh screen for each case, so that what one prepare switched off does not make
        // the next case pass.
        SetUp();
        c.prepare(s);
        Press(c.down, c.up);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(g_calls.empty()) << g_calls.front();
        EXPECT_EQ(Platform::EventSystem::CurrentSelectedGameObject(), nullptr);
    }
}

TEST_F(ButtonPress, HitOnAChildPressesTheNearestButtonAbove) {
    // (20, 20) is inside the label and (5, 5) only inside A. The hit objects differ, but both lead
    // to A's button, and that is what has to match.
    Press({20, 20}, {5, 5});  // down on the label, up on the button beside it
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a"}));
}

TEST_F(ButtonPress, TheTopMostHitDecides) {
    // B drawn after A, over it: B takes the press.
    s.b->GetComponent<Platform::RectTransform>()->anchoredPosition = {50, 50};
    // After the move B covers (50, 50) to (150, 150), so this point lies in A, its label and B at
    // once.
    Press({80, 80}, {80, 80});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b"}));
}

TEST_F(ButtonPress, FailingCallbackIsLoggedAndTheNextOneRuns) {
    // The list becomes Fail, Record on a, an empty callback, Record on b. The first and third each
    // log one error, and the other two still run.
    s.buttonA->onClick.insert(s.buttonA->onClick.begin(),
                              Platform::Callback(s.clickerA, Platform::FindAction("UiClicker::Fail")));
    s.buttonA->onClick.emplace_back();  // bound to nothing
    s.buttonA->onClick.emplace_back(s.clickerB, Platform::FindAction("UiClicker::Record"));
    Engine::LogCapture log;
    Press(kOnA, kOnA);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a failed", "a", "b"}));
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("Exception: boom (in the onClick callback UiClicker::Fail of Button on 'Canvas/A')"));
    EXPECT_TRUE(log.Contains("MissingReferenceError"));
}

TEST_F(ButtonPress, CallbacksAfterOneThatHidesTheButtonStillRun) {
    // Sits on A itself, unlike the fixture's clickers, so Deactivate hides the button before its
    // second callback "a" is reached.
    Clicker& hider = NewClicker(*s.a, "A");
    s.buttonA->onClick.insert(s.buttonA->onClick.begin(),
                              Platform::Callback(&hider, Platform::FindAction("UiClicker::Deactivate")));
    Press(kOnA, kOnA);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A hides", "a"}));
    EXPECT_FALSE(s.a->ActiveInHierarchy());
}

TEST_F(ButtonPress, DownAndUpInOneFrame) {
    // Not held any more: a click.
    Frame(false, true, true, kOnA);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a"}));
    // Held again: the release of an earlier press (on B) and a new press.
    g_calls.clear();
    Frame(true, true, false, kOnB);
    // With the pointer held at the end, up came first. It ends the press begun on B, but over A,
    // so nothing runs; the down then starts a press on A, which the next frame completes.
    Frame(true, true, true, kOnA);
    EXPECT_TRUE(g_calls.empty());
    Frame(false, false, true, kOnA);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a"}));
}

TEST_F(ButtonPress, PressRunsBeforeTheFrameUpdates) {
    s.b->AddComponent<Watcher>();
    Frame(true, true, false, kOnA);
    // The pressed button is remembered between frames, since the release arrives in a later one.
    EXPECT_EQ(w.world.GetUiEvents().Pressed(), s.buttonA);
    Frame(false, false, true, kOnA);
    // The watcher's Update sees the same release, so its entry coming second shows that callbacks
    // run ahead of updates.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "update"}));
    EXPECT_EQ(w.world.GetUiEvents().Pressed(), nullptr);
}

TEST_F(ButtonPress, ScriptedTapOnPressesTheButton) {
    // A separate session with its own world; the fixture still matters here because its SetUp
    // registered the kinds.
    Headless::NullHost host;
    Engine::Session session(host);
    Engine::World& world = session.GetWorld();
    TestSupport::CodeContent content;
    Screen screen;
    world.SetContent(&content);
    world.RequestLoad(content.Add("Screen", [&](Engine::World&) {
        screen.canvas = &TestSupport::Object("Canvas");
        TestSupport::Attach<Platform::Canvas>(*screen.canvas).referenceWidth = 540;
        GameObject& system = TestSupport::Object("System");
        screen.clickerA = &NewClicker(system, "tapped");
        screen.a = &Element("Play Button", *screen.canvas, 100, 400);
        ButtonOn(*screen.a, {{screen.clickerA, "UiClicker::Record"}});
    }));
    // The script names the button by its hierarchy path, spaces included, so it has to match the
    // object names given above and needs no coordinates.
    Headless::ScriptPlayer player(Headless::InputScript::Parse("0.1 tap-on Canvas/Play Button\n", "taps.txt"), session);
    player.Play(session);
    g_calls.clear();
    // Must run past the tap's 0.1 mark and its release, or no callback would be recorded.
    session.Advance(20);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tapped"}));
    EXPECT_EQ(player.InputErrorCount(), 0);
    session.Shutdown();
    // content is declared after session and so is destroyed first; the world has to let go of the
    // pointer before that.
    world.SetContent(nullptr);
}

}  // namespace
