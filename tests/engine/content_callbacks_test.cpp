// Authored callbacks in content files: {"object": PATH, "action": NAME} binds
// the action to the first fitting component of that object, in scenes and in
// prefabs; bad bindings are one error line each, naming the file and place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/content_loader.h"
#include "engine/log.h"
#include "engine/registration.h"
#include "platform/ui.h"
#include "tests/support/TempContent.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::Files;

// Each test writes a small content folder, has the engine load it, and then checks what the
// callbacks left in g_calls or which error lines were logged. Level and ButtonWith assemble the
// JSON, BuildAndRun loads it and invokes the callbacks, and Loaded brings back the error count and
// log lines. Bell::Ring takes no arguments and returns nothing, so it reports through the global
// g_calls, which the fixture empties before each test.
std::vector<std::string> g_calls;

class Bell : public Platform::Component {
public:
    // Every bell below gets its sound from its JSON or a prefab override, so "ding" in g_calls
    // would mean that value was not applied.
    std::string sound = "ding";
    void Ring() { g_calls.push_back(sound); }
    static void Describe(Platform::ClassBuilder<Bell>& c) { c.Field<&Bell::sound>("sound"); }
};

// A component of another kind, so "the first fitting component" shows.
class Lamp : public Platform::Component {};

// An asset kind with a callback field: assets cannot point at scene objects.
class Chime : public Platform::Asset {
public:
    // A single callback rather than a list, so an error's place is /onChime with no index after
    // it.
    Platform::Callback onChime;
    static void Describe(Platform::ClassBuilder<Chime>& c) { c.Field<&Chime::onChime>("onChime"); }
};

// Actions are looked up by the string given here, so it must match the "action" values in the JSON
// letter for letter.
void RegisterKinds() {
    Engine::RegisterEngineKinds();
    Platform::Register<Bell>("Bell");
    Platform::Register<Lamp>("Lamp");
    Platform::Register<Chime>("Chime");
    Platform::RegisterAction<Bell, &Bell::Ring>("Bell::Ring");
}

using TestSupport::TempContent;

// The objects text is pasted between the brackets as it stands: several objects need their own
// commas, and an empty string gives a valid empty scene.
Files Level(const std::string& objects, Files more = {}) {
    more.emplace("build.json", R"({"scenes": [{"name": "Level", "path": "scenes/level.json"}]})");
    more.emplace("scenes/level.json", R"({"objects": [)" + objects + "]}");
    return more;
}

// "System" carries a lamp before its bell, "Other" a lamp only; the button
// has a child "Ringer" with a bell of its own, written after the button's
// callbacks.
std::string ButtonWith(const std::string& onClick) {
    // onClick is pasted in as raw JSON, not as a quoted string, so a case can also pass something
    // that is not an array.
    return R"({"name": "System", "components": [{"type": "Lamp"}, {"type": "Bell", "sound": "system"}]},
              {"name": "Other", "components": [{"type": "Lamp"}]},
              {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Button", "components": [{"type": "RectTransform"}, {"type": "Image"},
                  {"type": "Button", "onClick": )" +
           onClick + R"(}],
                 "children": [{"name": "Ringer", "components": [{"type": "Bell", "sound": "ringer"}]}]}]})";
}
// Follows the order in ButtonWith, counted from 0: Canvas is object 2, Button its child 0, and the
// Button component number 2 after RectTransform and Image. Reordering that JSON means changing
// this path.
const std::string kOnClick = "/objects/2/children/0/components/2/onClick";

struct Loaded {
    int errors = 0;
    std::vector<std::string> lines;
};

// Builds the level, then runs every callback of every button in hierarchy
// order (an empty or dead one notes "missing").
Loaded BuildAndRun(const Files& files, const char* asset = nullptr) {
    Loaded out;
    TempContent dir(files);
    // Outlives the inner block, so lines logged while the world shuts down are captured along with
    // those from loading.
    Engine::LogCapture log;
    {
        Engine::World world;
        Engine::JsonContent content(dir.Dir(), world);
        world.SetContent(&content);
        // With an asset given, the scene is never requested and no callback runs, so the lines
        // come from loading the asset alone.
        if (asset) {
            content.LoadAsset(asset);
        } else {
            world.RequestLoad(0);
            world.RunFrame();
            std::vector<Platform::Button*> buttons;
            Platform::Scenes::FindAll(buttons);
            for (Platform::Button* button : buttons)
                for (const Platform::Callback& c : button->onClick) {
                    // Caught per callback, so one that is empty does not keep the ones after it
                    // from running.
                    try {
                        c.Invoke();
                    } catch (const Platform::MissingReferenceError&) {
                        g_calls.push_back("missing");
                    }
                }
        }
        out.errors = world.ErrorCount();
        // Shut down while content still exists: it is declared after world and is therefore
        // destroyed first.
        world.Shutdown();
    }
    for (const auto& line : log.Lines()) out.lines.push_back(line.text);
    return out;
}

class ContentCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterKinds();
        g_calls.clear();
    }
};

TEST_F(ContentCallbacks, BindTheActionToTheFirstComponentThatHasIt) {
    // System's lamp comes first and must be passed over to reach its bell. The null keeps its
    // place in the list as an empty callback, hence "missing" between the two sounds. Ringer is
    // written after the button, so its path names an object that comes later in the file.
    Loaded r = BuildAndRun(Level(ButtonWith(R"([{"object": "System", "action": "Bell::Ring"},
                                                 null,
                                                 {"object": "Canvas/Button/Ringer", "action": "Bell::Ring"}])")));
    EXPECT_EQ(r.errors, 0) << (r.lines.empty() ? "" : r.lines[0]);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"system", "missing", "ringer"}));
}

// The "." stands for the instance's root, not for the object holding the callback: Button has no
// Bell, the panel above it does. Two instances of one prefab with different sounds show that each
// button rings its own panel.
TEST_F(ContentCallbacks, PathsInAPrefabAreRelativeToTheInstance) {
    Files files = Level(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"prefab": "prefabs/panel.json", "name": "Left", "override": {"Bell": {"sound": "left"}}},
        {"prefab": "prefabs/panel.json", "name": "Right", "override": {"Bell": {"sound": "right"}}}]})");
    files.emplace("prefabs/panel.json", R"({"root": {"name": "Panel", "components": [{"type": "Bell"}],
        "children": [{"name": "Button", "components": [{"type": "RectTransform"},
          {"type": "Button", "onClick": [{"object": ".", "action": "Bell::Ring"}]}]}]}})");
    Loaded r = BuildAndRun(files);
    EXPECT_EQ(r.errors, 0) << (r.lines.empty() ? "" : r.lines[0]);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"left", "right"}));
}

TEST_F(ContentCallbacks, BadBindingsAreOneErrorLineEach) {
    struct Case {
        const char* name;
        const char* onClick;
        std::string place;
        const char* message;
    };
    // The place ends at the faulty part: /0/action for a bad value, /0 for an entry wrong as a
    // whole, and no index when onClick is not a list.
    const Case cases[] = {
        {"unknown action", R"([{"object": "System", "action": "Bell::Rong"}])", kOnClick + "/0/action",
         "unknown action \"Bell::Rong\""},
        {"no component with the action", R"([{"object": "Other", "action": "Bell::Ring"}])", kOnClick + "/0",
         "object \"Other\" has no Bell for Bell::Ring"},
        {"no such object", R"([{"object": "Canvas/Nope", "action": "Bell::Ring"}])", kOnClick + "/0/object",
         "no object \"Canvas/Nope\" in the scene"},
        {"not a callback", R"(["System"])", kOnClick + "/0", "expected a callback {\"object\": PATH"},
        {"no action", R"([{"object": "System"}])", kOnClick + "/0", "a callback needs an \"action\""},
        {"action not a name", R"([{"object": "System", "action": 3}])", kOnClick + "/0/action",
         "expected an action name, got the number 3"},
        {"unknown key", R"([{"object": "System", "action": "Bell::Ring", "when": "now"}])", kOnClick + "/0/when",
         "unknown key \"when\" (a callback takes object, action)"},
        {"not a list", R"({"object": "System", "action": "Bell::Ring"})", kOnClick, "expected an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = BuildAndRun(Level(ButtonWith(c.onClick)));
        EXPECT_EQ(r.errors, 1);
        ASSERT_EQ(r.lines.size(), 1u);
        // Searched for within the line, since the folder's path comes before it and some messages
        // are given only by their beginning.
        EXPECT_NE(r.lines[0].find("scenes/level.json: " + c.place + ": " + c.message), std::string::npos) << r.lines[0];
    }
}

TEST_F(ContentCallbacks, AnAssetCannotBindToSceneObjects) {
    // The scene stays empty and unloaded; the expected message is about assets as such, not about
    // System being absent.
    Files files = Level("");
    files.emplace("assets/chime.json", R"({"type": "Chime", "onChime": {"object": "System", "action": "Bell::Ring"}})");
    Loaded r = BuildAndRun(files, "assets/chime.json");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find("assets/chime.json: /onChime: an asset cannot refer to scene objects"), std::string::npos)
        << r.lines[0];
}

}  // namespace
