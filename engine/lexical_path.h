#pragma once
// Paths worked out from their text alone, as the standard file system
// library's path does it on POSIX (lexically_normal, parent_path, operator/),
// without that library: the browser's download is kilobytes smaller without
// it, and content paths are only ever text to be joined and checked.
#include <string>
#include <string_view>

namespace Engine::LexicalPath {

// Runs of '/' as one, "." parts gone, "name/.." pairs gone (".." just below
// the root too), no '/' after a last "..", "." for what is left empty:
// "a//b/./c/../d" -> "a/b/d", "a/b/.." -> "a/", "../x/.." -> "..".
std::string Normal(std::string_view path);
// Everything before the last part, without the '/'s between, in the generic
// form: "a/b" -> "a", "a" -> "", "/a" -> "/".
std::string Parent(std::string_view path);
// folder, then path below it; path as it is when it is absolute.
std::string Join(std::string_view folder, std::string_view path);
// The generic form of a path: each run of '/' one.
std::string Generic(std::string_view path);

}  // namespace Engine::LexicalPath
