// Bad content: each problem gives exactly one error line naming the file and
// the place in it, the build reports failure, and nothing crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/content_check.h"
#include "engine/content_loader.h"
#include "engine/log.h"
#include "tests/engine/content_test_kinds.h"
#include "tests/support/TempContent.h"
#include "tests/support/TriangleGltf.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::Files;

// A content folder written from a table of files, removed afterwards.
using TestSupport::TempContent;

// Index 1 is the scene under test; the boot scene is empty and fine.
Files WithLevel(const std::string& level, Files more = {}) {
    // emplace leaves a key that is already present alone, so a file passed in `more` wins over the
    // default added here. The manifest cases rely on this to bring their own build.json: plain
    // assignment would replace it and they would run against the good manifest.
    more.emplace("build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"},
                                             {"name": "Level", "path": "scenes/level.json"}]})");
    more.emplace("scenes/boot.json", R"({"objects": []})");
    // Cases that load an asset or a prefab directly, or only construct the content, do not build
    // this scene, so what they pass as `level` has no bearing on their result.
    more.emplace("scenes/level.json", level);
    return more;
}

// A level of one object drawing the mesh at `path`, with the files given.
Files WithMesh(const std::string& path, Files more) {
    // `path` is pasted into the JSON unescaped, so it must hold no quote or backslash. The
    // renderer sits at /objects/0/components/0: a path that cannot be resolved is reported at its
    // mesh field in the scene, while a fault inside the mesh file is reported against that file.
    return WithLevel(
        R"({"objects": [{"name": "M", "components": [{"type": "MeshRenderer", "mesh": ")" + path + R"("}]}]})",
        std::move(more));
}

// A level whose prefab places `copies` instances of a prefab of `children`
// objects: copies x (children + 1) objects in all.
Files Multiplied(int copies, int children) {
    // The count comes from placing one small prefab many times, so the files stay short. With 450
    // and 450 that is 450 x 451 = 202,950 objects, just over the limit of 200,000. 443 whole
    // copies make 199,793, so the limit is passed among the children of the 444th copy, which is
    // why TooManyObjects expects a place under /root/children/ of prefabs/b.json.
    std::string inner = R"({"root": {"name": "B", "children": [)";
    // The comma goes in front of each entry but the first. A trailing comma is malformed JSON, as
    // the MalformedJson case shows, and would make the build fail for the wrong reason.
    for (int i = 0; i < children; ++i) inner += std::string(i ? "," : "") + R"({"name": "c"})";
    std::string outer = R"({"root": {"name": "A", "children": [)";
    for (int i = 0; i < copies; ++i) outer += std::string(i ? "," : "") + R"({"prefab": "prefabs/b.json"})";
    // The added "]}}" closes the children array, the root object and the file's own object, in
    // that order. The scene places a.json once, and a.json places b.json `copies` times.
    return WithLevel(R"({"objects": [{"prefab": "prefabs/a.json"}]})",
                     {{"prefabs/a.json", outer + "]}}"}, {"prefabs/b.json", inner + "]}}"}});
}

// `fields` is raw JSON, one or more members without a comma at either end, since it follows the
// comma after "type". The probe is component 0 of object 0, so the expected places start with
// /objects/0/components/0/. The second object gives reference cases a target: "Tube/Body" exists
// but has no ParticleSystem, and "Tube/Strem" does not exist.
std::string ProbeWith(const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": "ContentProbe", )" + fields +
           R"(}]}, {"name": "Tube", "children": [{"name": "Body"}]}]})";
}

// LoadAssetWithDefaults: an asset with a bad field is still made, the field
// at its default, as a component with a bad field is.
enum class Action { BuildLevel, BuildFirstSample, Construct, LoadAsset, LoadAssetWithDefaults, BuildPrefab };

// One row of the table. Rows are filled by position, so a field added or moved here has to be
// added or moved in every row; several neighbours are all const char* and the compiler would
// accept them swapped.
struct BadCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits, as googletest requires of parameter names.
    const char* name;
    Files files;
    Action action;
    // Read only by the LoadAsset, LoadAssetWithDefaults and BuildPrefab actions. The scene actions
    // pick what they build by index.
    const char* target;  // asset or prefab path for those actions
    // The line must start with the folder + file and contain the place and
    // the message.
    const char* file;
    // Matched as plain text anywhere in the line. Writing the ": " on both sides of a JSON pointer
    // makes the match exact: ": /curves/0: " does not match an error at /curves/0/speed.
    const char* place;
    // Also a plain substring, so a row can give just the part of the wording that tells its
    // problem from others.
    const char* message;
};

// Named in test listings by its case, not by its bytes.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// Each level opens an object and its children array, two levels of JSON nesting, inside the two of
// the file itself. Deep(150) is therefore 302 deep, which passes the parser's limit of 512 and
// reaches the limit of 100 nested objects. Deep(20000) is 40,002 deep and is stopped by the
// parser.
std::string Deep(int levels) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
}

// Runs the one test body below once per row of kBadCases, with the row as its parameter.
class BadContent : public ::testing::TestWithParam<BadCase> {
protected:
    // Runs before each case, so a single case picked by a filter still finds its kinds. It also
    // means RegisterKinds is called many times in one process and has to bear that.
    void SetUp() override { ContentTest::RegisterKinds(); }
};

// Writes the row's files to a folder, performs its one action and checks both the return value and
// the log. Asking for exactly one error covers two failures at once: a problem that goes
// unreported, and one that sets off follow-up errors elsewhere.
TEST_P(BadContent, GivesOneErrorLineNamingFileAndPlace) {
    const BadCase& c = GetParam();
    TempContent dir(c.files);
    // The capture must exist before the content object, because manifest problems are logged while
    // that object is being constructed.
    Engine::LogCapture log;
    // Declared outside the inner block so that it outlives the content object, which is given a
    // reference to it, and so that its error count can still be read after the shutdown.
    Engine::World world;
    {
        // Reads build.json at once. For the Construct rows this line is the whole action, and the
        // switch merely looks at the outcome.
        Engine::JsonContent content(dir.Dir(), world);
        switch (c.action) {
            case Action::BuildLevel: EXPECT_FALSE(content.BuildScene(1)); break;
            case Action::BuildFirstSample:
                // BuildScene numbers the samples straight on from the scenes, so the size of the
                // build list is the index of the first sample. With Boot as the only scene the
                // size is 1, and index 1 is samples/gone.json.
                EXPECT_FALSE(content.BuildScene(static_cast<int>(content.BuildList().size())));
                break;
            // A refused manifest leaves the whole list empty. That holds even where the scenes are
            // fine and the fault is in the samples, as in SampleNamedLikeAScene: nothing is kept
            // from a manifest that is partly right.
            case Action::Construct: EXPECT_TRUE(content.BuildList().empty()); break;
            // The target may be a path or a bare name. A bare name is looked up as
            // resources/<name>.json, which is why MissingResourceByName expects that file in its
            // error.
            case Action::LoadAsset: EXPECT_EQ(content.LoadAsset(c.target), nullptr); break;
            case Action::LoadAssetWithDefaults: {
                Platform::Asset* asset = content.LoadAsset(c.target);
                // Fatal, because the code below uses the asset. This is the difference from
                // LoadAsset: a bad field still yields an asset, while an unknown kind or an
                // unreadable file yields null.
                ASSERT_NE(asset, nullptr);
                // The rows with this action load materials and animation clips too, so the cast
                // yields null for those and the check is skipped.
                if (auto* settings = dynamic_cast<ContentTest::Settings*>(asset)) {
                    // The row writes "levle": 3, so the real field must keep its default.
                    // Comparing with a freshly made Settings keeps the test right if that default
                    // is changed.
                    EXPECT_EQ(settings->level, ContentTest::Settings().level);
                }
                break;
            }
            // The null second argument means the prefab is built without a parent. A prefab with
            // an error in it gives null, unlike a scene, which keeps what could be built.
            case Action::BuildPrefab: EXPECT_EQ(content.BuildPrefab(c.target, nullptr), nullptr); break;
        }
        // Shut down while the content object still exists, and before the log is examined, so an
        // error logged during teardown would also break the count of one.
        world.Shutdown();
    }
    // Fatal, since the checks below index the first line. The lambda runs only when the assertion
    // fails and then lists what was logged, which shows at once whether an error is missing or
    // doubled.
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 1) << [&] {
        std::string all;
        for (const auto& l : log.Lines()) all += l.text + "\n";
        return all;
    }();
    const std::string& line = log.Lines()[0].text;
    std::string prefix = dir.Dir() + "/" + c.file;
    // rfind with position 0 can match only at the start, so this is a "starts with" test that does
    // not scan the rest of the line. It also pins the full folder path, not just the file name.
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_NE(line.find(c.place), std::string::npos) << line;
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
    // Messages quote text taken from the content, so a line break in a value could get this far.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // The world keeps its own count next to the log. It must agree with the log for errors from
    // the manifest and from assets as well as from scenes, and Shutdown must not reset it.
    EXPECT_EQ(world.ErrorCount(), 1);
}

const BadCase kBadCases[] = {
    {"MalformedJson", WithLevel("{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}"), Action::BuildLevel, "",
     "scenes/level.json", "scenes/level.json:3:18: ", "malformed JSON"},
    {"NumberTooLargeForJson", WithLevel(R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})"),
     Action::BuildLevel, "", "scenes/level.json", "scenes/level.json:1:", "number overflow"},
    {"KeyWrittenTwice", WithLevel(ProbeWith(R"("count": 1, "count": 2)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/count: ", "written twice"},
    {"SceneNotAnObject", WithLevel("[]"), Action::BuildLevel, "", "scenes/level.json",
     "scenes/level.json: ", "a scene file is an object"},
    {"UnknownComponentKind", WithLevel(R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"),
     Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/type: ", "unknown component kind \"Nope\""},
    {"AssetKindAsComponent", WithLevel(R"({"objects": [{"name": "A", "components": [{"type": "ContentSettings"}]}]})"),
     Action::BuildLevel, "", "scenes/level.json", ": /objects/0/components/0/type: ", "is an asset kind"},
    {"UnknownField", WithLevel(ProbeWith(R"("speeed": 2)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/speeed: ", "unknown field \"speeed\" of component kind ContentProbe"},
    {"UnknownObjectKey", WithLevel(R"({"objects": [{"name": "A", "compnents": []}]})"), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/compnents: ", "unknown key"},
    {"WrongType", WithLevel(ProbeWith(R"("count": "three")")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/count: ", "expected an integer, got the text \"three\""},
    {"FractionForInteger", WithLevel(ProbeWith(R"("count": 1.5)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/count: ", "expected an integer"},
    {"IntegerOutOfRange", WithLevel(ProbeWith(R"("count": 2147483648)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/count: ", "out of range for a 32-bit integer"},
    {"NegativeIntegerOutOfRange", WithLevel(ProbeWith(R"("count": -2147483649)")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/count: ", "out of range for a 32-bit integer"},
    {"FloatOutOfRange", WithLevel(ProbeWith(R"("speed": 1e39)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/speed: ", "1e+39 is outside -1000000 to 1000000"},
    // Within a float, but casts of it (and of products of it) would overflow.
    {"FloatPastTheContentLimit", WithLevel(ProbeWith(R"("speed": -3e38)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/speed: ", "is outside -1000000 to 1000000"},
    {"PositionPastTheContentLimit", WithLevel(R"({"objects": [{"name": "Tooth", "position": [2147483647, 0, 0]}]})"),
     Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/position: ", "element 0 (2147483647) is outside -1000000 to 1000000"},
    {"FieldWithItsOwnRange",
     WithLevel(R"({"objects": [{"name": "P", "components": [{"type": "ParticleSystem", "emissionRate": 1e19}]}]})"),
     Action::BuildLevel, "", "scenes/level.json", ": /objects/0/components/0/emissionRate: ", "is outside 0 to 1000"},
    // A mesh is a glTF file of the content: a bad one is named with the
    // place in it that is wrong.
    {"MeshThatIsNoFile", WithMesh("teapot", {}), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/mesh: ",
     "\"teapot\": the path does not name an asset (a .json, .gltf, .glb or .ppm file)"},
    {"MissingMeshFile", WithMesh("meshes/none.gltf", {}), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/mesh: ", "no asset file \"meshes/none.gltf\""},
    {"MalformedGltf", WithMesh("meshes/m.gltf", {{"meshes/m.gltf", "{\"asset\": "}}), Action::BuildLevel, "",
     "meshes/m.gltf", "meshes/m.gltf: ", "not a glTF file: malformed JSON"},
    {"GltfBufferOutsideTheContent",
     WithMesh("meshes/m.gltf",
              {{"meshes/m.gltf", TestSupport::TriangleGltf({{TestSupport::kTriangleBuffer, "../../etc/passwd"}})}}),
     Action::BuildLevel, "", "meshes/m.gltf", ": /buffers/0/uri: ", "must name a file of the content folder"},
    {"GltfBufferFileMissing",
     WithMesh("meshes/m.gltf",
              {{"meshes/m.gltf", TestSupport::TriangleGltf({{TestSupport::kTriangleBuffer, "m.bin"}})}}),
     Action::BuildLevel, "", "meshes/m.gltf", "meshes/m.gltf: ", "m.bin"},
    {"GltfAccessorPastItsBuffer",
     WithMesh("meshes/m.gltf",
              {{"meshes/m.gltf", TestSupport::TriangleGltf({{"\"count\": 3, \"type\": \"VEC3\"",
                                                             "\"count\": 4000000, \"type\": \"VEC3\""}})}}),
     Action::BuildLevel, "", "meshes/m.gltf", ": /accessors/0: ", "more than 3145728 elements"},
    {"GltfAccessorPastItsView",
     WithMesh("meshes/m.gltf", {{"meshes/m.gltf", TestSupport::TriangleGltf({{"\"count\": 3, \"type\": \"VEC3\"",
                                                                              "\"count\": 4, \"type\": \"VEC3\""}})}}),
     Action::BuildLevel, "", "meshes/m.gltf", ": /accessors/0: ", "4 elements reach past its buffer view (36 bytes)"},
    {"GltfIndexPastTheVertices",
     WithMesh("meshes/m.gltf", {{"meshes/m.gltf", TestSupport::TriangleGltf({{"AAIAAAA=", "AAcAAAA="}})}}),
     Action::BuildLevel, "", "meshes/m.gltf", ": /accessors/1: ", "index 7 is past the primitive's 3 vertices"},
    {"GltfWithoutPositions",
     WithMesh("meshes/m.gltf", {{"meshes/m.gltf", TestSupport::TriangleGltf({{"\"POSITION\": 0", "\"NORMAL\": 0"}})}}),
     Action::BuildLevel, "", "meshes/m.gltf", ": /meshes/0/primitives/0/attributes: ", "no POSITION"},
    {"MeshWrittenAsJson", WithLevel(R"({"objects": []})", {{"assets/m.json", R"({"type": "Mesh"})"}}),
     Action::LoadAsset, "assets/m.json", "assets/m.json", ": /type: ", "a Mesh is loaded from a .gltf or .glb file"},
    {"ImageThatIsNoPpm", WithLevel(R"({"objects": []})", {{"sprites/a.ppm", "\x89PNG\r\n\x1a\nnot a PPM"}}),
     Action::LoadAsset, "sprites/a.ppm", "sprites/a.ppm", "sprites/a.ppm: ", "not a binary PPM image"},
    {"ImageCutShort", WithLevel(R"({"objects": []})", {{"sprites/a.ppm", "P6\n4 4\n255\nabc"}}), Action::LoadAsset,
     "sprites/a.ppm", "sprites/a.ppm", "sprites/a.ppm: ", "fewer pixels than its 4x4"},
    {"ImagePastTheSizeLimit", WithLevel(R"({"objects": []})", {{"sprites/a.ppm", "P6 99999 2 255 "}}),
     Action::LoadAsset, "sprites/a.ppm", "sprites/a.ppm", "sprites/a.ppm: ", "more than 4096 a side"},
    {"ControllerThatIsNoAsset",
     WithLevel(R"({"objects": [{"name": "A", "components": [{"type": "Animator", "controller": "Dance"}]}]})"),
     Action::BuildLevel, "", "scenes/level.json", ": /objects/0/components/0/controller: ",
     "\"Dance\": the path does not name an asset (a .json, .gltf, .glb or .ppm file)"},
    {"UnknownShader", WithLevel(R"({"objects": []})", {{"assets/m.json", R"({"type": "Material", "shader": "toon"})"}}),
     Action::LoadAssetWithDefaults, "assets/m.json", "assets/m.json",
     ": /shader: ", "\"toon\" is not one of \"lit\", \"unlit\", \"bend\""},
    // Records inside an asset (an animation clip's curves) are checked field by field.
    {"UnknownFieldOfARecord",
     WithLevel(R"({"objects": []})",
               {{"assets/c.json", R"({"type": "AnimationClip", "curves": [{"path": "Cap", "speed": 2}]})"}}),
     Action::LoadAssetWithDefaults, "assets/c.json", "assets/c.json",
     ": /curves/0/speed: ", "unknown field \"speed\" of AnimationCurve"},
    {"RecordThatIsNoObject",
     WithLevel(R"({"objects": []})", {{"assets/c.json", R"({"type": "AnimationClip", "curves": [3]})"}}),
     Action::LoadAssetWithDefaults, "assets/c.json", "assets/c.json",
     ": /curves/0: ", "expected an object of AnimationCurve fields, got the number 3"},
    {"BadValueInARecord",
     WithLevel(R"({"objects": []})",
               {{"assets/c.json", R"({"type": "AnimationClip", "curves": [{"property": "size"}]})"}}),
     Action::LoadAssetWithDefaults, "assets/c.json", "assets/c.json", ": /curves/0/property: ", "size"},
    {"ShortVector", WithLevel(ProbeWith(R"("target": [1, 2])")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/target: ", "expected an array of 3 numbers"},
    {"ColourChannelOutOfRange", WithLevel(ProbeWith(R"("tint": [1.5, 0, 0])")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/tint: ", "outside 0 to 1"},
    {"BadHexColour", WithLevel(ProbeWith(R"("tint": "#12345G")")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/tint: ", "#RRGGBB"},
    {"UnknownEnumValue", WithLevel(ProbeWith(R"("mood": "Grumpy")")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/mood: ", "not a value of this enumeration (Calm, Angry, Sleepy)"},
    {"UnknownEnumNumber", WithLevel(ProbeWith(R"("mood": 2)")), Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/components/0/mood: ", "not a value of this enumeration"},
    {"BadArrayElement", WithLevel(ProbeWith(R"("numbers": [1, "two", 3])")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/numbers/1: ", "expected an integer"},
    {"UnresolvedReference", WithLevel(ProbeWith(R"("particles": "Tube/Strem")")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/particles: ", "no object \"Tube/Strem\" in the scene"},
    {"ReferenceToObjectWithoutTheKind", WithLevel(ProbeWith(R"("particles": "Tube/Body")")), Action::BuildLevel, "",
     "scenes/level.json",
     ": /objects/0/components/0/particles: ", "object \"Tube/Body\" has no component of kind ParticleSystem"},
    {"UnresolvedReferenceInArray", WithLevel(ProbeWith(R"("allParticles": [null, "Nowhere"])")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/allParticles/1: ", "no object \"Nowhere\""},
    {"MissingAssetFile", WithLevel(ProbeWith(R"("settings": "assets/nope.json")")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/settings: ", "no asset file \"assets/nope.json\""},
    {"AssetPathLeavingTheFolder", WithLevel(ProbeWith(R"("settings": "../outside.json")")), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/components/0/settings: ", "leaves the content folder"},
    {"MalformedAssetFile",
     WithLevel(ProbeWith(R"("settings": "assets/bad.json")"),
               {{"assets/bad.json", "{\"type\": \"ContentSettings\",\n"}}),
     Action::BuildLevel, "", "assets/bad.json", "assets/bad.json:2:", "malformed JSON"},
    {"UnknownAssetField", WithLevel("", {{"assets/a.json", R"({"type": "ContentSettings", "levle": 3})"}}),
     Action::LoadAssetWithDefaults, "assets/a.json", "assets/a.json",
     "assets/a.json: /levle: ", "unknown field \"levle\" of asset kind ContentSettings"},
    {"UnknownAssetKind", WithLevel("", {{"assets/a.json", R"({"type": "Nope"})"}}), Action::LoadAsset, "assets/a.json",
     "assets/a.json", "assets/a.json: /type: ", "unknown asset kind \"Nope\""},
    {"MissingResourceByName", WithLevel(""), Action::LoadAsset, "BrimloPublishingConfig",
     "resources/BrimloPublishingConfig.json", "resources/BrimloPublishingConfig.json: ", "no such asset file"},
    {"MissingPrefabFile", WithLevel(R"({"objects": [{"prefab": "prefabs/toth.json"}]})"), Action::BuildLevel, "",
     "scenes/level.json", ": /objects/0/prefab: ", "no prefab file \"prefabs/toth.json\""},
    {"PrefabCycle",
     WithLevel(R"({"objects": [{"prefab": "prefabs/a.json"}]})",
               {{"prefabs/a.json", R"({"root": {"name": "A", "children": [{"prefab": "prefabs/b.json"}]}})"},
                {"prefabs/b.json", R"({"root": {"name": "B", "children": [{"prefab": "prefabs/a.json"}]}})"}}),
     Action::BuildLevel, "", "prefabs/b.json",
     ": /root/children/0/prefab: ", "prefab cycle: prefabs/a.json -> prefabs/b.json -> prefabs/a.json"},
    {"PrefabThatIsItsOwnRoot", WithLevel("", {{"prefabs/self.json", R"({"root": {"prefab": "prefabs/self.json"}})"}}),
     Action::BuildPrefab, "prefabs/self.json", "prefabs/self.json", ": /root/prefab: ", "prefab cycle"},
    {"OverrideOfMissingChild",
     WithLevel(R"({"objects": [{"prefab": "prefabs/p.json", "override": {"Nope:ContentProbe": {"count": 1}}}]})",
               {{"prefabs/p.json", R"({"root": {"name": "P", "components": [{"type": "ContentProbe"}]}})"}}),
     Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/override/Nope:ContentProbe: ", "no object \"Nope\" in the prefab instance of prefabs/p.json"},
    {"OverrideOfUnknownField",
     WithLevel(R"({"objects": [{"prefab": "prefabs/p.json", "override": {"ContentProbe": {"cont": 1}}}]})",
               {{"prefabs/p.json", R"({"root": {"name": "P", "components": [{"type": "ContentProbe"}]}})"}}),
     Action::BuildLevel, "", "scenes/level.json", ": /objects/0/override/ContentProbe/cont: ", "unknown field"},
    // A value's place is named the same whether the prefab or an override
    // around it writes the value.
    {"OverrideOfTheWrongType",
     WithLevel(R"({"objects": [{"prefab": "prefabs/p.json", "override": {"ContentProbe": {"count": "many"}}}]})",
               {{"prefabs/p.json", R"({"root": {"name": "P", "components": [{"type": "ContentProbe"}]}})"}}),
     Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/override/ContentProbe/count: ", "expected an integer, got the text \"many\""},
    {"PrefabValueOfTheWrongType",
     WithLevel(R"({"objects": [{"prefab": "prefabs/p.json"}]})",
               {{"prefabs/p.json", R"({"root": {"name": "P", "children": [{"name": "C", "components": [
                                       {"type": "ContentProbe"}, {"type": "ContentProbe", "count": "many"}]}]}})"}}),
     Action::BuildLevel, "", "prefabs/p.json",
     ": /root/children/0/components/1/count: ", "expected an integer, got the text \"many\""},
    {"OverridePathIsEscaped",
     WithLevel(R"({"objects": [{"prefab": "prefabs/p.json", "override": {"In/Side:ContentProbe": {"count": 1}}}]})",
               {{"prefabs/p.json",
                 R"({"root": {"name": "P", "children": [{"name": "In", "children": [{"name": "Side"}]}]}})"}}),
     Action::BuildLevel, "", "scenes/level.json",
     ": /objects/0/override/In~1Side:ContentProbe: ", "has no component of kind ContentProbe"},
    // Past the limit, one line for the build rather than one per object.
    {"TooManyObjects", Multiplied(450, 450), Action::BuildLevel, "", "prefabs/b.json", ": /root/children/",
     "more than 200000 objects in one build; this object and every later one are left out"},
    {"NestingTooDeep", WithLevel(Deep(150)), Action::BuildLevel, "", "scenes/level.json", ": /objects/0/children/0/",
     "objects are nested deeper than 100"},
    // Refused while parsing: a deep document must not be built whole first.
    {"JsonNestingTooDeep", WithLevel(Deep(20000)), Action::BuildLevel, "", "scenes/level.json",
     ": malformed JSON: ", "nested deeper than 512 levels"},
    // The parser would take the NUL for the end and ignore the rest.
    {"NulByte", WithLevel(std::string(R"({"objects": []})") + '\0' + "{]"), Action::BuildLevel, "", "scenes/level.json",
     ":1:16: malformed JSON: ", "a NUL byte"},
    {"MissingManifest",
     {{"scenes/boot.json", R"({"objects": []})"}},
     Action::Construct,
     "",
     "build.json",
     "build.json: ",
     "no manifest"},
    {"MalformedManifest",
     {{"build.json", R"({"scenes": [{"name": "Boot"}]})"}},
     Action::Construct,
     "",
     "build.json",
     "build.json: /scenes/0/path: ",
     "a scene needs a path"},
    {"ManifestPointsAtMissingScene",
     WithLevel("", {{"build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"},
                                                     {"name": "Level", "path": "scenes/gone.json"}]})"}}),
     Action::BuildLevel, "", "build.json", "build.json: /scenes/1/path: ", "no scene file \"scenes/gone.json\""},
    // Samples are runnable by name next to the scenes, so names are unique
    // across both lists.
    {"SampleNamedLikeAScene",
     WithLevel("", {{"build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"}],
                                      "samples": [{"name": "Boot", "path": "samples/s.json"}]})"}}),
     Action::Construct, "", "build.json", "build.json: /samples/0/name: ", "a second scene named \"Boot\""},
    {"SamplesNotAList",
     WithLevel("", {{"build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"}], "samples": {}})"}}),
     Action::Construct, "", "build.json", "build.json: /samples: ", "expected an array of scenes, got an object"},
    {"ManifestPointsAtMissingSample",
     WithLevel("", {{"build.json", R"({"scenes": [{"name": "Boot", "path": "scenes/boot.json"}],
                                      "samples": [{"name": "S", "path": "samples/gone.json"}]})"}}),
     Action::BuildFirstSample, "", "build.json",
     "build.json: /samples/0/path: ", "no scene file \"samples/gone.json\""},
};

// The lambda names each test after its row instead of its index, so inserting a row does not
// rename the ones after it and a filter can pick a case by name.
INSTANTIATE_TEST_SUITE_P(Table, BadContent, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Content values reach log lines: a name with a line break must not split
// the error into two lines.
TEST(BadContentText, QuotedContentStaysOnOneLine) {
    ContentTest::RegisterKinds();
    // In the raw string \n is two characters, a JSON escape. The parser turns it into a real line
    // break, so the reference the loader fails to resolve, and then quotes, does contain one.
    TempContent dir(WithLevel(ProbeWith(R"("particles": "Tube\nerror: forged")")));
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(dir.Dir(), world);
    EXPECT_FALSE(content.BuildScene(1));
    // Counts lines of every level, not just errors, so a second half logged as anything else would
    // be noticed too.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text.find('\n'), std::string::npos);
    // The line break must come back as the two characters \n. Dropping it would keep the message
    // on one line but hide what the content really says.
    EXPECT_NE(log.Lines()[0].text.find(R"("Tube\nerror: forged")"), std::string::npos) << log.Lines()[0].text;
    world.Shutdown();
}

// A broken prefab placed twice is one problem in one build, but a replay of
// the scene reports it again, and the rest of the scene is still built.
TEST(BadContentRepeats, OncePerCallAndTheSceneStillBuilds) {
    ContentTest::RegisterKinds();
    // Both instances meet the same unknown field at the same place in prefabs/p.json. The third
    // object is correct and comes last, so it shows that building goes on after the error.
    TempContent dir(WithLevel(
        R"({"objects": [{"prefab": "prefabs/p.json", "name": "One"}, {"prefab": "prefabs/p.json", "name": "Two"},
                        {"name": "Fine", "components": [{"type": "ContentProbe", "count": 5}]}]})",
        {{"prefabs/p.json", R"({"root": {"name": "P", "components": [{"type": "ContentProbe", "speeed": 1}]}})"}}));
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(dir.Dir(), world);
    EXPECT_FALSE(content.BuildScene(1));
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 1);
    // False from BuildScene does not mean an empty world: One, Two and Fine are all there. Fatal
    // because the next lines index the roots.
    ASSERT_EQ(world.Roots().size(), 3u);
    EXPECT_EQ(world.Roots()[2]->GetComponent<ContentTest::Probe>()->count, 5);
    // An unknown field does not cost the object its component; the probe is still made, without
    // that field.
    EXPECT_NE(world.Roots()[1]->GetComponent<ContentTest::Probe>(), nullptr);
    // Empties the world but keeps the content object, so the second build is a replay through the
    // same loader with whatever it has cached.
    world.Shutdown();
    EXPECT_FALSE(content.BuildScene(1));
    // The capture runs on, so this is 1 + 1. What has already been reported is remembered within
    // one BuildScene call and forgotten for the next; otherwise a replay would fail without saying
    // why.
    EXPECT_EQ(log.Count(Platform::LogLevel::Error), 2);
    world.Shutdown();
}

TEST(BadContentRepeats, ABrokenAssetFailsEveryBuildThatNeedsIt) {
    ContentTest::RegisterKinds();
    // The asset file is well-formed JSON of an unknown kind, so it is found and parsed and then
    // yields no asset.
    TempContent dir(
        WithLevel(ProbeWith(R"("settings": "assets/bad.json")"), {{"assets/bad.json", R"({"type": "Nope"})"}}));
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(dir.Dir(), world);
    EXPECT_FALSE(content.BuildScene(1));
    world.Shutdown();
    EXPECT_FALSE(content.BuildScene(1));
    world.Shutdown();
    // Asking for the asset directly must fail in the same way as reaching it through a scene.
    EXPECT_EQ(content.LoadAsset("assets/bad.json"), nullptr);
    // Two builds and one direct load, one error each. A failed load must not be cached as a silent
    // null, or the later calls would fail with nothing in the log.
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 3);
    // The error names the asset file in all three cases, whether or not a scene led to it.
    for (const auto& l : log.Lines())
        EXPECT_NE(l.text.find("assets/bad.json: /type: unknown asset kind"), std::string::npos);
}

// A prefab's asset path is resolved once for all its instances; the kind is
// still checked, and reported, at every instance that gets the wrong one.
TEST(BadContentRepeats, AnAssetOfTheWrongKindFailsEveryInstance) {
    ContentTest::RegisterKinds();
    // The mesh file is valid, so it loads without error. What is wrong is only that the probe's
    // settings field wants another kind, and that is known only once the asset is there.
    TempContent dir(WithLevel(R"({"objects": []})",
                              {{"prefabs/p.json", R"({"root": {"name": "P", "components": [{"type": "ContentProbe",
                                                      "settings": "meshes/m.gltf"}]}})"},
                               {"meshes/m.gltf", TestSupport::TriangleGltf()}}));
    Engine::LogCapture log;
    Engine::World world;
    Engine::JsonContent content(dir.Dir(), world);
    // Two separate calls, each of which has to fail. If the kind were checked only while the path
    // is being resolved, the second instance would slip through with a mesh in its settings field.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(content.BuildPrefab("prefabs/p.json", nullptr), nullptr);
    ASSERT_EQ(log.Count(Platform::LogLevel::Error), 2);
    for (const auto& l : log.Lines())
        EXPECT_NE(l.text.find(R"(prefabs/p.json: /root/components/0/settings: asset "meshes/m.gltf" is a Mesh)"),
                  std::string::npos)
            << l.text;
    world.Shutdown();
}

// What a path names must really be inside the folder and a regular file:
// a symlink out of it (to a file, or a whole folder of prefabs) is refused
// as a path with ".." is, and a FIFO is refused at once instead of blocking
// the load. A symlink that stays inside is fine.
TEST(ContentFiles, SymlinksOutOfTheFolderAndNonRegularFilesAreRefused) {
    ContentTest::RegisterKinds();
    // This folder holds good content at the names the links use, so a refusal can come only from
    // where the link leads, not from a missing or broken file. It must outlive the loop, which
    // links into it.
    TempContent outside(
        {{"level.json", R"({"objects": [{"name": "Outside"}]})"}, {"prefabs/p.json", R"({"root": {"name": "P"}})"}});
    struct Case {
        const char* name;
        // Gets the content folder and puts in place what the test is about, since a table of files
        // cannot describe links or a FIFO.
        std::function<void(const fs::path&)> arrange;
        const char* message;  // empty: builds without error
    };
    const fs::path out = outside.Dir();
    // Reading a FIFO that nobody writes to would block, so if that check were lost the test would
    // hang rather than fail.
    const Case cases[] = {
        {"file symlinked out",
         [&](const fs::path& d) { fs::create_symlink(out / "level.json", d / "scenes/level.json"); },
         ": a symlink leads out of the content folder"},
        {"folder symlinked out",
         [&](const fs::path& d) {
             // Here the link is a parent folder and the level itself is a regular file, so
             // checking just the last part of a path would not catch it.
             fs::create_symlink(out / "prefabs", d / "prefabs");
             // The temporary stream is closed at the end of this statement, so the text is on disk
             // before the content is read.
             std::ofstream(d / "scenes/level.json") << R"({"objects": [{"prefab": "prefabs/p.json"}]})";
         },
         "/prefabs/p.json: a symlink leads out of the content folder"},
        {"FIFO", [&](const fs::path& d) { ::mkfifo((d / "scenes/level.json").c_str(), 0644); },
         "/scenes/level.json: the file cannot be read (not a regular file (a FIFO))"},
        {"symlink inside",
         [&](const fs::path& d) {
             std::ofstream(d / "scenes/real.json") << R"({"objects": [{"name": "A"}]})";
             // A relative target is resolved from the folder the link is in, so this points to
             // scenes/real.json inside the content folder.
             fs::create_symlink("real.json", d / "scenes/level.json");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files = WithLevel("");
        // Frees the path so that `arrange` can create a link or FIFO there; both calls fail if the
        // name is taken. The boot scene stays, so the scenes folder still exists.
        files.erase("scenes/level.json");
        TempContent dir(files);
        // Must come before the content object is made, so that the loader never sees the folder
        // half arranged.
        c.arrange(dir.Dir());
        Engine::LogCapture log;
        Engine::World world;
        {
            Engine::JsonContent content(dir.Dir(), world);
            EXPECT_EQ(content.BuildScene(1), *c.message == 0);
            world.Shutdown();
        }
        if (*c.message == 0) {
            // Stricter than counting errors: a link that stays inside must not cause so much as a
            // warning.
            EXPECT_TRUE(log.Lines().empty());
        } else {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_NE(log.Lines()[0].text.find(c.message), std::string::npos) << log.Lines()[0].text;
            // The path reported is the one inside the content folder, where the link can be found
            // and mended, not the place it leads to.
            EXPECT_EQ(log.Lines()[0].text.rfind(dir.Dir(), 0), 0u) << log.Lines()[0].text;
        }
    }
}

}  // namespace
