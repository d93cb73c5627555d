/*
 * Works on path text alone and never asks whether a path exists. Normal cuts the text into views
 * of the names between separators and uses them as a stack, so that ".." takes off the name before
 * it, then joins what is left. Parent cuts off the last part and passes the rest through Generic.
 * Join only puts text together, so its result can still hold "." and ".." parts until Normal has
 * run.
 */
#include "engine/lexical_path.h"

#include <vector>

namespace Engine::LexicalPath {

std::string Normal(std::string_view path) {
    if (path.empty()) return {};
    const bool rooted = path.front() == '/';
    std::vector<std::string_view> names;
    // Whether the text so far ends in a separator after its last name: a
    // trailing '/', a "." that went, or a name taken away with its "..".
    bool trailing = false;
    std::size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '/') {
            ++at;
            continue;
        }
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(at, end - at);
        at = end;
        bool separatorFollows = end < path.size();
        if (name == ".") {
            trailing = !names.empty() || trailing;
        } else if (name == "..") {
            // A ".." kept earlier is no name to take away, so "../.." keeps both. Directly under
            // the root a ".." is dropped.
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
                trailing = !names.empty();
            } else if (!rooted) {
                names.push_back(name);
                trailing = false;
            }
        } else {
            names.push_back(name);
            trailing = separatorFollows;
        }
    }
    // A "." after a kept ".." has set the flag: "../." must still give "..".
    if (!names.empty() && names.back() == "..") trailing = false;
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += '/';
        out += names[i];
    }
    if (names.empty()) return rooted ? out : ".";
    if (trailing) out += '/';
    return out;
}

std::string Parent(std::string_view path) {
    // A trailing '/' counts as an empty last part, so "a/b/" gives "a/b".
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] != '/') --end;  // the last part
    if (end == 0) return {};
    while (end > 1 && path[end - 1] == '/') --end;  // the separators before it
    return Generic(path.substr(0, end));
}

std::string Join(std::string_view folder, std::string_view path) {
    if (!path.empty() && path.front() == '/') return std::string(path);
    std::string out(folder);
    // An empty folder gets no '/', which would make a relative path absolute.
    if (!out.empty() && out.back() != '/') out += '/';
    out += path;
    return out;
}

std::string Generic(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    return out;
}

}  // namespace Engine::LexicalPath
