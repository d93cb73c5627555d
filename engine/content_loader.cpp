// The content loader's entry points, its file cache and its error lines.
#include "engine/content_loader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "engine/content_internal.h"
#include "engine/lexical_path.h"
#include "engine/regular_file.h"
#include "platform/log.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

// A content file is a few kilobytes; anything past this is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// JSON nesting, arrays and objects together.
constexpr std::size_t kMaxJsonDepth = 512;

// Builds the document through nlohmann's own DOM builder but keeps the
// position of a syntax error instead of throwing, catches number overflow
// ("1e400") the same way, and notes keys written twice in one object, which
// the DOM would silently collapse into the last one.
class PositionedParser : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    // The false turns off the base class's exceptions, so a syntax error arrives as a call to
    // parse_error and a false result from sax_parse. The methods below hide the base's non-virtual
    // ones; that works because sax_parse is a template and calls them on the type it is given.
    explicit PositionedParser(Json& root) : Base(root, false) {}

    // The value handlers call Element before the base class, so an enclosing array has already
    // counted the value by the time it is stored. The comma operator drops Element's void result
    // and returns the base's verdict, where false stops the parse.
    bool null() { return Element(), Base::null(); }
    bool boolean(bool v) { return Element(), Base::boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Element(), Base::number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Element(), Base::number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& text) {
        return Element(), Base::number_float(v, text);
    }
    bool string(Json::string_t& v) { return Element(), Base::string(v); }
    bool binary(Json::binary_t& v) { return Element(), Base::binary(v); }
    bool start_object(std::size_t n) {
        // Counted before the new frame is pushed: the object is an element of the array around it,
        // and once the push is done _frames.back() is the object itself. start_array keeps the
        // same order.
        Element();
        if (!Deeper()) return false;
        _frames.emplace_back(false);
        return Base::start_object(n);
    }
    bool end_object() {
        // The parser pairs starts with ends, so the last frame is the container being closed. Its
        // set of keys goes with it, which is why the same key in two sibling objects is not a
        // duplicate.
        _frames.pop_back();
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        Element();
        if (!Deeper()) return false;
        _frames.emplace_back(true);
        return Base::start_array(n);
    }
    bool end_array() {
        _frames.pop_back();
        return Base::end_array();
    }
    bool key(Json::string_t& k) {
        Frame& f = _frames.back();
        // Stored before the duplicate test because Where reads it for the last part of the
        // pointer. It also stays as the path to whatever value follows, for duplicates found
        // deeper down.
        f.key = k;
        // A repeat is noted but does not stop the parse: the base still gets the key and the later
        // value replaces the earlier one. Doc turns these pointers into problems lines.
        if (!f.keys.insert(k).second) duplicates.push_back(Where());
        return Base::key(k);
    }
    // Hides the base's handler so that the position and text survive for Doc to format. Number
    // overflow comes through here as well. Returning false ends the parse.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        failed = true;
        this->position = position;
        message = error.what();
        return false;
    }

    bool failed = false;
    bool tooDeep = false;  // stopped at kMaxJsonDepth, where the document is cut off
    std::size_t position = 0;
    std::string message;
    std::vector<std::string> duplicates;  // JSON pointers of the repeated keys

private:
    // Refused while reading, so that a file of a million "[" costs no more
    // than its own bytes; far above what the object nesting limit lets
    // through (each object level is two JSON levels, plus its components).
    bool Deeper() {
        // The test runs before the push, so 512 containers may be open at once and the 513th is
        // refused. No parse_error call follows the refusal, so position stays 0 and message empty;
        // Doc checks tooDeep and leaves both out of its line.
        if (_frames.size() < kMaxJsonDepth) return true;
        failed = tooDeep = true;
        return false;
    }
    // One open container. An array uses count, the number of elements begun so far; an object uses
    // key, the one last read, and keys, all those met so far in it.
    struct Frame {
        explicit Frame(bool isArray) : array(isArray) {}
        bool array;
        std::size_t count = 0;
        std::string key;
        std::unordered_set<std::string> keys;
    };
    void Element() {
        if (!_frames.empty() && _frames.back().array) ++_frames.back().count;
    }
    // Builds the JSON pointer of the current spot by walking the frames from the outermost in. In
    // {"a":[{"x":1},{"x":1,"x":2}]} the second "x" of the second object finds key "a", count 2 and
    // key "x", giving "/a/1/x". The count is at least 1 whenever something is open inside an
    // array, so count - 1 cannot wrap.
    std::string Where() const {
        std::string at;
        for (const Frame& f : _frames)
            at = f.array ? ContentText::Pointer(at, f.count - 1) : ContentText::Pointer(at, f.key);
        return at;
    }
    std::vector<Frame> _frames;
};

// "[json.exception.parse_error.101] parse error at line 3, column 0: syntax
// error ..." -> "syntax error ...": the position is given separately, and
// ours points at the last character read rather than past a newline.
std::string CleanParseMessage(std::string message) {
    if (!message.empty() && message.front() == '[') {
        std::size_t close = message.find("] ");
        if (close != std::string::npos) message.erase(0, close + 2);
    }
    // Only syntax errors carry this prefix. An overflow message has just the bracketed part
    // removed and keeps the rest, since a ": " in it would not mark the end of a position.
    if (message.rfind("parse error", 0) == 0) {
        std::size_t colon = message.find(": ");
        if (colon != std::string::npos) message.erase(0, colon + 2);
    }
    for (char& ch : message) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7f) ch = '?';
    }
    return message;
}

// Line and column (1-based, in bytes) of the character at a parser position
// (the count of characters read, so the last one read is position - 1).
std::pair<std::size_t, std::size_t> LineColumn(const std::string& text, std::size_t position) {
    std::size_t at = position == 0 ? 0 : position - 1;
    if (at > text.size()) at = text.size();
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, at - lineStart + 1};
}

bool EndsWith(std::string_view s, std::string_view end) {
    // The size test has to come first: with a shorter s the subtraction would wrap around and
    // substr would throw.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
bool IsJsonPath(std::string_view s) { return EndsWith(s, ".json"); }

// A relative path whose every part is a plain name: no empty part (a leading,
// doubled or trailing '/'), no "." and no "..". Normalising one changes
// nothing.
bool IsPlainRelative(std::string_view path) {
    std::size_t start = 0;
    // The <= lets the loop run once more when start equals the size, which is how an empty path
    // and a trailing '/' are caught. "a/" yields "a", then an empty part at 2, and fails; "a/b"
    // yields both names, moves start to 4 and passes.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- text helpers

namespace ContentText {

// Appends one key to a JSON pointer. base must be a finished pointer, since it is copied without
// escaping. The key is escaped in a single pass, so the '~' of an escape is not escaped again:
// "a/b~" becomes "/a~1b~0".
std::string Pointer(const std::string& base, std::string_view key) {
    std::string out;
    out.reserve(base.size() + 1 + key.size());
    out += base;
    out += '/';
    // Keys as content writes them need no escaping: one append, not one a
    // character (a level built from prefabs makes tens of thousands of these).
    bool plain = std::none_of(key.begin(), key.end(),
                              [](char ch) { return ch == '~' || ch == '/' || static_cast<unsigned char>(ch) < 0x20; });
    if (plain) {
        out += key;
        return out;
    }
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else if (static_cast<unsigned char>(ch) < 0x20)
            out += '?';  // keeps the error on one line
        else
            out += ch;
    }
    return out;
}

std::string Pointer(const std::string& base, std::size_t index) {
    // A 64-bit index has at most 20 digits, so 24 characters are enough. No terminator is written;
    // the append below uses the end pointer.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, index);
    (void)ec;  // a size_t always fits
    std::string out;
    out.reserve(base.size() + 1 + static_cast<std::size_t>(end - digits));
    out += base;
    out += '/';
    out.append(digits, end);
    return out;
}

std::string Quote(std::string_view text) {
    constexpr std::size_t kMax = 80;
    bool cut = text.size() > kMax;
    std::string shown(text.substr(0, cut ? kMax : text.size()));
    // Dumping through the JSON library adds the quotes and escapes control characters. The replace
    // handler matters because the cut at 80 bytes can split a UTF-8 character, and content may
    // hold invalid bytes; the default handler would throw.
    std::string quoted = Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace);
    // Goes in just before the closing quote, so a shortened text reads "abc..." with the dots
    // inside the quotes.
    if (cut) quoted.insert(quoted.size() - 1, "...");
    return quoted;
}

// Words a JSON value for the "got ..." half of an error line. Arrays and objects are only summed
// up, so a large value cannot flood the log; long strings are shortened by Quote.
std::string Describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + value.dump();
        case Json::value_t::string: return "the text " + Quote(value.get_ref<const std::string&>());
        case Json::value_t::array:
            return value.empty() ? "an empty array" : "an array of " + std::to_string(value.size()) + " values";
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

std::string Line(const std::string& file, const std::string& pointer, const std::string& message) {
    if (pointer.empty()) return file + ": " + message;
    return file + ": " + pointer + ": " + message;
}

}  // namespace ContentText

// Builds the pointer text on first use and keeps it, so a value that raises no error costs no
// string. Pointer's result begins with '/', so an empty _text can only mean it has not been built.
// The returned reference may point into this object and must not outlive it.
JsonContent::Where::operator const std::string&() const {
    if (_made) return *_made;
    if (_text.empty()) {
        const std::string& base = *_parent;
        _text = _byIndex ? ContentText::Pointer(base, _index) : ContentText::Pointer(base, _key);
    }
    return _text;
}

namespace ContentText {

std::string RangeText(double minimum, double maximum) {
    auto number = [](double d) {
        std::string text = Json(d).dump();
        // Whole numbers read better without the ".0" JSON gives them.
        if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.erase(text.size() - 2);
        return text;
    };
    return number(minimum) + " to " + number(maximum);
}

// Reads exactly n numbers into out, with both bounds allowed. On failure why is set and false
// returned, but the elements before the bad one have already been written, so a caller that must
// keep its old value should pass a temporary.
bool ReadFloats(const Json& value, float* out, std::size_t n, std::string& why, double minimum, double maximum) {
    if (!value.is_array() || value.size() != n) {
        why = "expected an array of " + std::to_string(n) + " numbers, got " + Describe(value);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Json& e = value[i];
        if (!e.is_number()) {
            why = "expected an array of " + std::to_string(n) + " numbers, element " + std::to_string(i) + " is " +
                  Describe(e);
            return false;
        }
        double d = e.get<double>();
        // Compared as a double, before the narrowing below, so the value tested is the one in the
        // file. Written as a negated "inside" test, it would refuse a NaN too.
        if (!(d >= minimum && d <= maximum)) {
            why = "element " + std::to_string(i) + " (" + e.dump() + ") is outside " + RangeText(minimum, maximum);
            return false;
        }
        out[i] = static_cast<float>(d);
    }
    return true;
}

}  // namespace ContentText

using ContentText::Pointer;
using ContentText::Quote;

// ---------------------------------------------------------------- set-up

JsonContent::JsonContent(std::string contentDir, World& world) : _dir(std::move(contentDir)), _world(world) {
    while (_dir.size() > 1 && _dir.back() == '/') _dir.pop_back();
    // Must come before ReadManifest: ReadContentFile compares a file's real path with _realDir and
    // refuses the file if this is empty. An empty _dir stands for the current directory.
    if (char* real = ::realpath(_dir.empty() ? "." : _dir.c_str(), nullptr)) {
        _realDir = real;
        std::free(real);
    }
    _manifestFile = DisplayPath("build.json");
    CallGuard guard(*this);
    try {
        ReadManifest();
    } catch (const std::exception& e) {
        Report(_manifestFile, "", std::string("internal error while reading the manifest: ") + e.what());
        // A constructor that threw would leave no object to ask, so an exception ends as an error
        // line and an empty build list, as a bad manifest does.
        _buildList.clear();
    }
}

JsonContent::~JsonContent() = default;

std::string JsonContent::DisplayPath(std::string_view relative) const {
    if (_dir.empty()) return std::string(relative);
    return LexicalPath::Generic(LexicalPath::Join(_dir, relative));
}

std::vector<std::string> JsonContent::JsonFilesIn(std::string_view folder) const {
    // opendir rather than std::filesystem's iterators, which would add
    // kilobytes to the browser's download for one listing.
    std::vector<std::string> names;
    std::string base = (_dir.empty() ? std::string(".") : _dir) + "/" + std::string(folder);
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        // The size test skips a file called just ".json", whose name would be empty without the
        // extension. "." and ".." fail here as well.
        if (name.size() <= 5 || !name.ends_with(".json")) continue;
        struct stat info {};
        std::string path = base + "/" + std::string(name);
        // stat follows symlinks, so a link to a regular file is listed, while a folder named
        // "x.json" or a dangling link is not.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.emplace_back(name.substr(0, name.size() - 5));
    }
    ::closedir(dir);
    // A handful of names: an insertion sort is all it takes (std::sort of
    // strings would cost the browser build kilobytes).
    for (std::size_t i = 1; i < names.size(); ++i)
        for (std::size_t j = i; j > 0 && names[j] < names[j - 1]; --j) names[j].swap(names[j - 1]);
    return names;
}

void JsonContent::ReadManifest() {
    const Document& doc = Doc("build.json");
    if (!doc.exists) return Report(doc.file, "", "no manifest: the content folder needs a build.json");
    if (!doc.ok) return ReportLine(doc.error);
    const Json& root = doc.root;
    if (!root.is_object())
        return Report(doc.file, "",
                      "the manifest is an object {\"scenes\": [...]}, got " + ContentText::Describe(root));
    // An unknown key at this level is reported but the lists are still read. Inside a scene entry,
    // ReadSceneList treats one as a fault that discards both lists.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "scenes" && it.key() != "samples")
            Report(doc.file, Pointer("", it.key()), "unknown key " + Quote(it.key()));
    auto scenes = root.find("scenes");
    if (scenes == root.end()) return Report(doc.file, "", "the manifest has no \"scenes\" list");
    // Only an empty array ends here. A "scenes" value of another type goes on to ReadSceneList,
    // which reports it.
    if (scenes->is_array() && scenes->empty())
        return Report(doc.file, "/scenes", "the build list is empty; index 0 must be the boot scene");

    std::vector<SceneEntry> list, samples;
    std::unordered_set<std::string> names;
    bool good = ReadSceneList(doc, "scenes", list, names);
    // Samples are a list of their own so that the game's levels stay exactly
    // the build list: the next level and the random levels come from there.
    if (root.contains("samples")) good = ReadSceneList(doc, "samples", samples, names) && good;
    // A partial list would shift the build indices of every later level.
    if (good) {
        _buildList = std::move(list);
        _sampleList = std::move(samples);
    }
}

bool JsonContent::ReadSceneList(const Document& doc, const char* key, std::vector<SceneEntry>& list,
                                std::unordered_set<std::string>& names) {
    const Json& scenes = doc.root.at(key);
    std::string listAt = Pointer("", key);
    if (!scenes.is_array()) {
        Report(doc.file, listAt, "expected an array of scenes, got " + ContentText::Describe(scenes));
        return false;
    }
    // Collects the verdict instead of returning at the first fault, so the remaining entries are
    // checked and reported too.
    bool good = true;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const Json& entry = scenes[i];
        std::string at = Pointer(listAt, i);
        if (!entry.is_object()) {
            Report(doc.file, at,
                   "a scene entry is {\"name\": ..., \"path\": ...}, got " + ContentText::Describe(entry));
            good = false;
            continue;
        }
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "name" && it.key() != "path") {
                Report(doc.file, Pointer(at, it.key()), "unknown key " + Quote(it.key()));
                good = false;
            }
        SceneEntry scene;
        auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            Report(doc.file, Pointer(at, "name"),
                   "a scene needs a non-empty name, got " +
                       (name == entry.end() ? std::string("nothing") : ContentText::Describe(*name)));
            good = false;
        } else {
            scene.name = name->get<std::string>();
            // insert reports whether the name was new, so one lookup both tests and records it.
            // Paths are not compared: two entries may name the same file and then share one cached
            // document.
            if (!names.insert(scene.name).second) {
                Report(doc.file, Pointer(at, "name"), "a second scene named " + Quote(scene.name));
                good = false;
            }
        }
        auto path = entry.find("path");
        std::string why;
        if (path == entry.end() || !path->is_string()) {
            Report(doc.file, Pointer(at, "path"),
                   "a scene needs a path, got " +
                       (path == entry.end() ? std::string("nothing") : ContentText::Describe(*path)));
            good = false;
        } else if (!NormalizePath(path->get_ref<const std::string&>(), scene.path, why)) {
            Report(doc.file, Pointer(at, "path"), Quote(path->get_ref<const std::string&>()) + ": " + why);
            good = false;
        }
        // An entry with a bad name or path is pushed as well. It goes no further, because the
        // false result makes ReadManifest drop the local lists.
        list.push_back(std::move(scene));
    }
    return good;
}

// ---------------------------------------------------------------- files

const JsonContent::Document& JsonContent::Doc(const std::string& relative) {
    // Failures are cached like successes, so a missing or malformed file is not tried again while
    // its entry exists. Problem lines are repeated on a hit so that the present call also counts
    // them; ReportLine drops the ones it has already logged.
    if (auto it = _docs.find(relative); it != _docs.end()) {
        for (const std::string& line : it->second->problems) ReportLine(line);
        return *it->second;
    }
    auto doc = std::make_unique<Document>();
    doc->path = relative;
    doc->file = DisplayPath(relative);
    std::string text, why;
    switch (ReadContentFile(relative, text, why)) {
        // Nothing is reported for a missing file. The caller sees exists as false and words the
        // error itself, so BuildScene can blame the manifest entry that names the file.
        case FileRead::Missing: break;
        case FileRead::Failed:
            doc->exists = true;
            doc->error = doc->file + ": " + why;
            break;
        case FileRead::Ok: {
            doc->exists = true;
            // The parser takes a NUL byte for the end of the input and would
            // ignore whatever follows it.
            if (std::size_t nul = text.find('\0'); nul != std::string::npos) {
                auto [line, column] = LineColumn(text, nul + 1);
                doc->error = doc->file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                             ": malformed JSON: a NUL byte";
                break;
            }
            PositionedParser parser(doc->root);
            // Read as a string_view, as the preferences are: the library
            // makes one lexer and parser per kind of input.
            bool parsed =
                Json::sax_parse(std::string_view(text), &parser, nlohmann::detail::input_format_t::json, true, false);
            if (parsed && !parser.failed) {
                doc->ok = true;
                for (const std::string& at : parser.duplicates)
                    doc->problems.push_back(ContentText::Line(
                        doc->file, at, "this key is written twice in its object; only the last value would count"));
            } else {
                // The parser filled root as it went, so a failed parse leaves part of a document
                // there. It is cleared so that nobody can build from half a file.
                doc->root = Json();
                auto [line, column] = LineColumn(text, parser.position);
                doc->error = parser.tooDeep ? doc->file + ": malformed JSON: arrays and objects nested deeper than " +
                                                  std::to_string(kMaxJsonDepth) + " levels"
                                            : doc->file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                                                  ": malformed JSON: " + CleanParseMessage(parser.message);
            }
            break;
        }
    }
    // Taken before the pointer is moved into the map. The Document lives on the heap, so this
    // reference stays good when later files are added and the map rehashes; it ends when
    // ReleaseScene erases the entry.
    const Document& result = *doc;
    _docs.emplace(relative, std::move(doc));
    for (const std::string& line : result.problems) ReportLine(line);
    return result;
}

std::string JsonContent::RealPathOf(const std::string& full) const {
    auto resolve = [](const std::string& path) {
        std::string out;
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            out = real;
            std::free(real);
        }
        return out;
    };
    // Folder and name are split so that the files of one folder share a single realpath call:
    // after content/prefabs/a.json, resolving b.json beside it takes one lstat and a map lookup.
    std::size_t slash = full.rfind('/');
    std::string leaf = slash == std::string::npos ? full : full.substr(slash + 1);
    struct stat st;
    // A file that is itself a symlink, or a name that is not a plain one, is
    // resolved as a whole; otherwise its folder's real path (kept) and its name.
    if (slash == std::string::npos || slash == 0 || leaf.empty() || leaf == "." || leaf == ".." ||
        ::lstat(full.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return resolve(full);
    std::string folder = full.substr(0, slash);
    auto known = _realFolders.find(folder);
    if (known == _realFolders.end()) {
        std::string real = resolve(folder);
        // An unresolved folder is not kept, so a folder that appears later can still be found.
        if (real.empty()) return real;
        known = _realFolders.emplace(folder, std::move(real)).first;
    }
    // The root folder already ends in '/', so adding another would give "//name".
    return known->second == "/" ? "/" + leaf : known->second + "/" + leaf;
}

JsonContent::FileRead JsonContent::ReadContentFile(const std::string& relative, std::string& text,
                                                   std::string& why) const {
    std::string full = LexicalPath::Join(_dir.empty() ? "." : _dir, relative);
    // Paths are checked as written when they are normalised; a symlink could
    // still lead anywhere, so where the file really is must be inside the
    // folder's own real path too.
    std::string resolved = RealPathOf(full);
    if (resolved.empty()) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        why = std::string("the file cannot be read (") + std::strerror(errno) + ")";
        return FileRead::Failed;
    }
    // A matching prefix is not enough: with "/srv/content" as the folder, "/srv/content2/a.json"
    // matches all 12 characters, and the '2' where a '/' must stand refuses it. The size test
    // keeps that index in range. For "/" the prefix itself is the separator.
    if (_realDir.empty() || resolved.size() <= _realDir.size() || resolved.compare(0, _realDir.size(), _realDir) != 0 ||
        (_realDir != "/" && resolved[_realDir.size()] != '/')) {
        why = "a symlink leads out of the content folder (to " + Quote(resolved) + ")";
        return FileRead::Failed;
    }
    int fd = OpenRegularFile(resolved, O_RDONLY, why);
    if (fd < 0) {
        // The path resolved a moment ago, so this is a file removed in between; it counts as
        // missing, as if it had never been there.
        if (errno == ENOENT) return FileRead::Missing;
        why = "the file cannot be read (" + why + ")";
        return FileRead::Failed;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        why = "the file is larger than 64 MiB";
        return FileRead::Failed;
    }
    if (ok) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has transferred nothing and is simply tried again.
        // Otherwise 0 is the end of the file and a negative count an error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // The size from fstat is only a first check. The file can grow while it is read, so the
        // bytes actually received are held to the same limit; exactly 64 MiB is still accepted.
        if (text.size() > kMaxFileBytes) {
            ::close(fd);
            why = "the file is larger than 64 MiB";
            return FileRead::Failed;
        }
    }
    ::close(fd);
    if (!ok) {
        why = "the file cannot be read";
        return FileRead::Failed;
    }
    return FileRead::Ok;
}

// Turns a path from content into the one spelling used as a cache key. out is written only on
// success, why only on failure. The tests on extensions are case-sensitive, and PathKind::Any
// skips them.
bool JsonContent::NormalizePath(std::string_view path, std::string& out, std::string& why, PathKind kind) {
    if (path.empty()) {
        why = "the path is empty";
        return false;
    }
    for (char ch : path) {
        auto byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass, so UTF-8 names are allowed. Refusing control characters also
        // keeps newlines and NUL bytes out of paths.
        if (byte < 0x20 || byte == 0x7f || ch == '\\') {
            why = "the path contains a control character or a backslash";
            return false;
        }
    }
    if (path.front() == '/') {
        why = "the path must be relative to the content folder";
        return false;
    }
    // Paths as content writes them are already normal; the file system
    // library's own normalisation costs thousands of instructions a call,
    // paid for every mesh and material of every prefab instance a level places.
    std::string normal = IsPlainRelative(path) ? std::string(path) : LexicalPath::Normal(path);
    // Normalising removes a ".." that has a folder before it, so one that climbs out is left at
    // the front: "a/../b.json" becomes "b.json", but "a/../../b.json" becomes "../b.json" and is
    // refused. The slash in the test lets a folder named "..x" through.
    if (normal.empty() || normal == "." || normal == ".." || normal.rfind("../", 0) == 0) {
        why = "the path leaves the content folder";
        return false;
    }
    bool media = EndsWith(normal, ".gltf") || EndsWith(normal, ".glb") || EndsWith(normal, ".ppm");
    if (kind == PathKind::Json && !IsJsonPath(normal)) {
        why = "the path does not name a .json file";
        return false;
    }
    if (kind == PathKind::Asset && !IsJsonPath(normal) && !media) {
        why = "the path does not name an asset (a .json, .gltf, .glb or .ppm file)";
        return false;
    }
    out = std::move(normal);
    return true;
}

// ---------------------------------------------------------------- errors

void JsonContent::Report(const std::string& file, const std::string& pointer, const std::string& message) {
    ReportLine(ContentText::Line(file, pointer, message));
}

void JsonContent::ReportLine(const std::string& line) {
    // Raised before the duplicate test, so a line met again still counts as an error seen, though
    // it is neither logged nor passed to the world a second time.
    ++_errorsSeen;
    if (!_reported.insert(line).second) return;
    Platform::Log::Error(line);
    _world.CountError();
}

// ---------------------------------------------------------------- entry points

bool JsonContent::BuildScene(int buildIndex) {
    CallGuard guard(*this);
    try {
        // The negative test comes first because the cast would turn -1 into a huge index. Samples
        // follow the build list: with 5 scenes and 2 samples, 6 is sample 1 and its errors point
        // at /samples/1/path.
        if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= _buildList.size() + _sampleList.size()) {
            Report(_manifestFile, "",
                   "no scene with build index " + std::to_string(buildIndex) + " (the build list has " +
                       std::to_string(_buildList.size()) + ", and " + std::to_string(_sampleList.size()) +
                       " samples follow it)");
            return false;
        }
        auto index = static_cast<std::size_t>(buildIndex);
        bool sample = index >= _buildList.size();
        const SceneEntry& entry = sample ? _sampleList[index - _buildList.size()] : _buildList[index];
        const Document& doc = Doc(entry.path);
        if (!doc.exists) {
            Report(_manifestFile,
                   Pointer(sample ? Pointer("/samples", index - _buildList.size()) : Pointer("/scenes", index), "path"),
                   "no scene file " + Quote(entry.path));
            return false;
        }
        if (!doc.ok) {
            ReportLine(doc.error);
            return false;
        }
        const Json& root = doc.root;
        if (!root.is_object()) {
            Report(doc.file, "", "a scene file is an object {\"objects\": [...]}, got " + ContentText::Describe(root));
            return false;
        }
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects") Report(doc.file, Pointer("", it.key()), "unknown key " + Quote(it.key()));
        auto objects = root.find("objects");
        if (objects == root.end() || !objects->is_array()) {
            Report(doc.file, "/objects",
                   "expected an array of objects, got " +
                       (objects == root.end() ? std::string("nothing") : ContentText::Describe(*objects)));
            return false;
        }
        Build b;
        Scope& scene = b.scopes.emplace_back();
        // The scope holds a pointer to the list, not a copy, so it sees roots that the loop below
        // adds later.
        scene.sceneRoots = &b.sceneRoots;
        for (std::size_t i = 0; i < objects->size(); ++i)
            if (Platform::GameObject* o =
                    BuildObject((*objects)[i], nullptr, doc, Pointer("/objects", i), &scene, nullptr, b))
                b.sceneRoots.push_back(o);
        // Runs after the last root has joined sceneRoots, so an assignment can name an object that
        // stands further down the file. Objects that could not be built are left out and the
        // others stay.
        ApplyAssignments(b);
    } catch (const std::exception& e) {
        Report(_manifestFile, "",
               "internal error while building scene " + std::to_string(buildIndex) + ": " + e.what());
    } catch (...) {
        Report(_manifestFile, "", "internal error while building scene " + std::to_string(buildIndex));
    }
    return guard.Clean();
}

// The objects built from the scene must be gone before this call. An index out of range or a scene
// that is not cached is ignored without an error line.
void JsonContent::ReleaseScene(int buildIndex) {
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= _buildList.size() + _sampleList.size()) return;
    auto index = static_cast<std::size_t>(buildIndex);
    const SceneEntry& entry = index < _buildList.size() ? _buildList[index] : _sampleList[index - _buildList.size()];
    auto doc = _docs.find(entry.path);
    if (doc == _docs.end()) return;
    for (auto it = _sources.begin(); it != _sources.end();)
        it = it->second.doc == doc->second.get() ? _sources.erase(it) : std::next(it);
    _docs.erase(doc);
}

Platform::GameObject* JsonContent::BuildPrefab(std::string_view path, Platform::GameObject* parent) {
    CallGuard guard(*this);
    Platform::GameObject* root = nullptr;
    try {
        std::string relative, why;
        if (!NormalizePath(path, relative, why)) {
            Report(DirName(), "", "cannot instantiate prefab " + Quote(path) + ": " + why);
            return nullptr;
        }
        Build b;
        root = BuildInstance(nullptr, relative, parent, nullptr, "", nullptr, nullptr, b);
        if (root) {
            ObjectSource& source = _sources[root->Slot()];
            // Starts from a blank entry: the slot may still hold the source of an earlier object,
            // whose doc and spec must not be mixed with this prefab. The generation ties the entry
            // to this object and not to a later one in the same slot.
            source = ObjectSource{};
            source.generation = root->Generation();
            source.kind = ObjectSource::Kind::CodePrefab;
            source.prefab = relative;
        }
        ApplyAssignments(b);
    } catch (const std::exception& e) {
        Report(DirName(), "", "internal error while instantiating " + Quote(path) + ": " + e.what());
    } catch (...) {
        Report(DirName(), "", "internal error while instantiating " + Quote(path));
    }
    if (guard.Clean()) return root;
    // The caller gets nothing, so nothing half-built may stay in the scene;
    // none of it has woken, so no hooks run for it.
    if (root) _world.Destroy(*root);
    return nullptr;
}

Platform::Asset* JsonContent::LoadAsset(std::string_view nameOrPath) {
    CallGuard guard(*this);
    try {
        bool path = IsJsonPath(nameOrPath) || EndsWith(nameOrPath, ".gltf") || EndsWith(nameOrPath, ".glb") ||
                    EndsWith(nameOrPath, ".ppm");
        // A bare name is looked up under resources: "enemy" becomes "resources/enemy.json", while
        // "walls/brick.ppm" is used as written.
        std::string wanted = path ? std::string(nameOrPath) : "resources/" + std::string(nameOrPath) + ".json";
        std::string relative, why;
        // The empty name needs its own test, since it would otherwise turn into "resources/.json",
        // a path NormalizePath accepts. The test comes first and leaves why empty, which is how
        // the message below knows to say so.
        if (nameOrPath.empty() || !NormalizePath(wanted, relative, why, PathKind::Asset)) {
            Report(DirName(), "",
                   "cannot load asset " + Quote(nameOrPath) + ": " + (why.empty() ? "the name is empty" : why));
            return nullptr;
        }
        // With no file given, errors are reported at the asset file itself. Unlike BuildPrefab,
        // this does not ask the guard, so an asset is returned even if an error was reported while
        // loading it.
        return AssetAt(relative, nullptr, "");
    } catch (const std::exception& e) {
        Report(DirName(), "", "internal error while loading " + Quote(nameOrPath) + ": " + e.what());
    } catch (...) {
        Report(DirName(), "", "internal error while loading " + Quote(nameOrPath));
    }
    return nullptr;
}

}  // namespace Engine
