// The engine's error handling as the browser build compiles it: with
// emscripten, exceptions work only when built for them, and the engine
// reports a missing reference by throwing. A hook that uses an empty
// reference must cost one error line naming it, not the page. Run under
// node by backends/web/test.sh.
#include <cstdio>
#include <string>

#include "../support/TestScene.h"
#include "../support/UsesMissing.h"
#include "engine/log.h"
#include "platform/registry.h"
#include "platform/rendering.h"
#include "web_check.h"

namespace {

using TestSupport::UsesMissing;

class Counter : public Platform::Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
    static void Describe(Platform::ClassBuilder<Counter>&) {}
};

using WebCheck::Expect;

}  // namespace

int main() {
    Platform::Register<UsesMissing>("UsesMissing");
    Platform::Register<Counter>("Counter");
    Platform::Register<Platform::ParticleSystem>("ParticleSystem");

    TestSupport::World w;
    UsesMissing* user = nullptr;
    Counter* after = nullptr;
    w.Add("S", [&](Engine::World&) {
        user = &TestSupport::Attach<UsesMissing>(TestSupport::Object("Tube"));
        after = &TestSupport::Attach<Counter>(TestSupport::Object("After"));
    });
    Engine::LogCapture log;
    w.Load(0);
    w.Frames(2);
    Expect(user && user->updates == 3, "the hook ran up to the missing reference in each of 3 frames");
    Expect(after && after->updates == 3, "the next component's hook ran in every frame");
    Expect(log.Count(Platform::LogLevel::Error) == 3,
           "one error line per use, got " + std::to_string(log.Count(Platform::LogLevel::Error)));
    const std::string line = log.Lines().empty() ? std::string() : log.Lines()[0].text;
    Expect(line.find("stream") != std::string::npos && line.find("UsesMissing") != std::string::npos &&
               line.find("Tube") != std::string::npos,
           "the error names the field, the component and the object: " + line);
    w.world.Shutdown();

    return WebCheck::Finish("engine_errors_test");
}
