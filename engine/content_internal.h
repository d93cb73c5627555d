#pragma once
// The pieces that the content loader's source files share. Not for use
// outside engine/content_*.cpp.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content_loader.h"
#include "platform/registry.h"

namespace Platform {

// Assets learn their path and class from the loader that made them.
struct AssetAccess {
    static void Set(Asset& asset, std::string path, const ClassInfo* cls) {
        asset._path = std::move(path);
        asset._class = cls;
    }
};

}  // namespace Platform

namespace Engine {

// One file of the content folder, read and parsed once for the run.
struct JsonContent::Document {
    std::string path;  // content-relative, normalised
    std::string file;  // as error lines name it
    bool exists = false;
    bool ok = false;    // parsed
    std::string error;  // the whole error line when it exists but did not parse
    // Error lines of a file that parsed but is still wrong (a key written
    // twice), reported by every call that uses the file.
    std::vector<std::string> problems;
    Json root;
    // The asset each asset path written in this file resolved to, so that a
    // prefab placed a thousand times finds its meshes and materials once.
    // Failures are not kept: they report again at every use.
    mutable std::unordered_map<const Json*, Platform::Asset*> assets;
};

// What object paths in a part of the content are relative to.
struct JsonContent::Scope {
    // The prefab instance's root, or null for a scene file (whose paths start
    // at the scene roots).
    Platform::GameObject* root = nullptr;
    const std::vector<Platform::GameObject*>* sceneRoots = nullptr;
    std::string prefab;  // the prefab's path, for error lines
    // When a scene object is built again as a copy: paths to the original
    // (copyOf, as the scene file names it) or into it mean the copy's own
    // objects; set once the copy's root exists.
    const std::string* copyOf = nullptr;
    Platform::GameObject* copy = nullptr;
};

// Where a value is written, as a JSON pointer made only when an error line
// asks for it: a level's build stores tens of thousands of values and
// reports none. A Where refers to its parent and to the text it was made
// from, so it lives no longer than the call it is made for.
class JsonContent::Where {
public:
    // Implicit: a pointer already made is a Where.
    Where(const std::string& made) : _made(&made) {}
    Where(const Where& parent, std::string_view key) : _parent(&parent), _key(key) {}
    Where(const Where& parent, std::size_t index) : _parent(&parent), _index(index), _byIndex(true) {}
    Where(const Where&) = delete;
    Where& operator=(const Where&) = delete;
    // The text, made on first use: error lines take it as they take a string.
    operator const std::string&() const;

private:
    const std::string* _made = nullptr;
    const Where* _parent = nullptr;
    std::string_view _key;
    std::size_t _index = 0;
    bool _byIndex = false;
    mutable std::string _text;
};

// An authored value waiting to be stored: values are stored once every object
// of the scene or prefab instance exists, so references may point forward.
struct JsonContent::Assignment {
    const Platform::FieldInfo* field;
    const Json* value;
    const Document* doc;
    // Where the value is written: below its component's pointer by key, or
    // (an override's) a pointer of its own.
    std::string_view key;
    std::string pointer;
    const Scope* scope;
    bool underComponent = false;
};

struct JsonContent::Pending {
    Platform::Component* component;
    std::vector<Assignment> assignments;
    // The component's kind and where it is written, for what it lacks.
    const Platform::ClassInfo* cls = nullptr;
    const Document* doc = nullptr;
    std::string pointer;
};

// The state of one BuildScene or BuildPrefab call.
struct JsonContent::Build {
    std::vector<Platform::GameObject*> sceneRoots;
    std::deque<Scope> scopes;  // a deque: assignments keep pointers to its elements
    std::vector<Pending> pending;
    std::unordered_map<const Platform::Component*, std::size_t> pendingIndex;
    std::vector<std::string> prefabStack;  // for cycle detection
    int depth = 0;
    std::size_t objects = 0;
    bool overCap = false;  // the object limit was reached and reported
};

// An object attribute (name, tag, ...) with where it was written (the key
// below the pointer of the object that writes it, which outlives the build
// of the object): a prefab instance's attributes replace those of the
// prefab's root.
struct JsonContent::Attr {
    const Json* value = nullptr;
    const Document* doc = nullptr;
    const std::string* object = nullptr;
    const char* key = nullptr;
    std::string Pointer() const;
};

struct JsonContent::Attrs {
    Attr name, tag, active, position, rotation, scale;
};

// Where a value is being stored, for error lines and reference lookups.
struct JsonContent::ValueSite {
    const Document* doc;
    const std::string* file;
    const Scope* scope;  // null in asset files: they cannot point at scene objects
    // The field being set, for its limits (range, choices); null for none.
    const Platform::FieldInfo* field = nullptr;
};

struct JsonContent::AssetSlot {
    std::unique_ptr<Platform::Asset> asset;
    bool missing = false;
    std::string failure;  // the error line when the file exists but no asset could be made
};

// Marks one public call: errors are counted per call, and (unless the loader
// reports each line once) a line repeats in a later call.
class JsonContent::CallGuard {
public:
    explicit CallGuard(JsonContent& content) : _content(content), _before(content._errorsSeen) {
        if (_content._callDepth++ == 0 && !_content._reportOnce) _content._reported.clear();
    }
    ~CallGuard() { --_content._callDepth; }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
    bool Clean() const { return _content._errorsSeen == _before; }

private:
    JsonContent& _content;
    long _before;
};

namespace ContentText {

// A JSON pointer one step below base (RFC 6901 escaping).
std::string Pointer(const std::string& base, std::string_view key);
std::string Pointer(const std::string& base, std::size_t index);
// Content text in double quotes, escaped and shortened, safe for a log line.
std::string Quote(std::string_view text);
// "the number 3.5", "the text \"abc\"", "an array of 2 values", "null".
std::string Describe(const nlohmann::json& value);
// "file: pointer: message", or "file: message" for the whole file.
std::string Line(const std::string& file, const std::string& pointer, const std::string& message);
// Reads an array of exactly n numbers within [minimum, maximum] (by default
// the limit for every number of content); on failure why says what was wrong.
bool ReadFloats(const nlohmann::json& value, float* out, std::size_t n, std::string& why,
                double minimum = -Platform::kContentNumberLimit, double maximum = Platform::kContentNumberLimit);
// "-1000000 to 1000000": a range as error lines give it.
std::string RangeText(double minimum, double maximum);

}  // namespace ContentText

}  // namespace Engine
