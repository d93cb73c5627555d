// The Get point sample: the rigid body on the component's own object is
// injected and its object's name logged on the first frame; one elsewhere
// does not count, and none at all fails on the missing reference.
#include <string>
#include <vector>

#include "platform/physics.h"
#include "samples/GetRigidbody.h"
#include "tests/samples/SampleScene.h"

namespace SampleTest {
namespace {

using Template::Scripts::Samples::GetRigidbody;

TEST_F(SampleSceneTest, GetRigidbodyLogsTheNameOfItsOwnObjectsBody) {
    enum class Body { OwnObject, ChildOnly, None };
    struct Case {
        const char* name;
        Body body;
        const char* info;   // the information line, or nullptr
        const char* error;  // part of the error line, or nullptr
    };
    const Case cases[] = {
        {"on its own object", Body::OwnObject, "Crate", nullptr},
        {"only on a child", Body::ChildOnly, nullptr,
         "field '_rigidbody' of component 'GetRigidbody' on object 'Crate'"},
        {"none", Body::None, nullptr, "field '_rigidbody' of component 'GetRigidbody' on object 'Crate'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int scene = w.Add(c.name, [body = c.body](Engine::World&) {
            System();
            Platform::GameObject& crate = Object("Crate");
            if (body == Body::OwnObject) Attach<Platform::Rigidbody>(crate);
            Attach<GetRigidbody>(crate);
            Platform::GameObject& lid = Object("Lid", &crate);
            if (body == Body::ChildOnly) Attach<Platform::Rigidbody>(lid);
        });
        log.Clear();
        w.Load(scene);
        w.Frames(2);
        std::vector<std::string> infos;
        for (const auto& line : log.Lines())
            if (line.level == Platform::LogLevel::Info) infos.push_back(line.text);
        EXPECT_EQ(infos, c.info ? std::vector<std::string>{c.info} : std::vector<std::string>{});
        EXPECT_EQ(log.Count(Platform::LogLevel::Error), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_TRUE(log.Contains(c.error));
        }
    }
}

}  // namespace
}  // namespace SampleTest
