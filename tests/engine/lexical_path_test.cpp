// The content loader and the glTF reader work paths out by their text; they
// must come out as the standard library's path makes them, which the native
// builds used before and the browser's cannot afford.
#include "engine/lexical_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace LexicalPath = Engine::LexicalPath;
using LibraryPath = std::filesystem::path;

// Every text of up to `most` characters of these.
template <class F>
void EachLexicalPath(std::string_view alphabet, std::size_t most, F&& check) {
    std::string path;
    auto grow = [&](auto& self) -> void {
        check(path);
        if (path.size() == most) return;
        for (char c : alphabet) {
            path.push_back(c);
            self(self);
            path.pop_back();
        }
    };
    grow(grow);
}

}  // namespace

TEST(LexicalPath, NormalIsTheStandardLibrarysForEveryShortPath) {
    EachLexicalPath("a./", 8, [](const std::string& p) {
        ASSERT_EQ(LexicalPath::Normal(p), LibraryPath(p).lexically_normal().generic_string()) << '"' << p << '"';
    });
    for (const char* p : {"meshes/tooth.gltf", "prefabs/../assets/x.json", "a/b/c/../../d", "..a/.b/...", "a/.../b"})
        EXPECT_EQ(LexicalPath::Normal(p), LibraryPath(p).lexically_normal().generic_string()) << p;
}

TEST(LexicalPath, ParentJoinAndGenericAreTheStandardLibrarys) {
    EachLexicalPath("a/", 6, [](const std::string& p) {
        ASSERT_EQ(LexicalPath::Parent(p), LibraryPath(p).parent_path().generic_string()) << '"' << p << '"';
        ASSERT_EQ(LexicalPath::Generic(p), LibraryPath(p).generic_string()) << '"' << p << '"';
        for (const char* folder : {"", "c", "c/", "/", "/c/d", "c//d"}) {
            ASSERT_EQ(LexicalPath::Join(folder, p), (LibraryPath(folder) / LibraryPath(p)).string())
                << '"' << folder << "\" / \"" << p << '"';
            ASSERT_EQ(LexicalPath::Generic(LexicalPath::Join(folder, p)),
                      (LibraryPath(folder) / LibraryPath(p)).generic_string())
                << '"' << folder << "\" / \"" << p << '"';
        }
    });
}
