#pragma once
// Builds scenes, prefabs and configuration assets from the JSON files of a
// content folder. The formats and the error lines are described in
// docs/content.md.
//
// Bad content never throws out of here and never crashes: each problem is one
// error line "<file>: <JSON pointer>: <what>" (parse errors:
// "<file>:<line>:<column>: ..."), counted with World::CountError, and the
// build goes on with the class's defaults wherever it can.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/world.h"

namespace Engine {

// Owns the parsed files and the assets for the whole run, so it must outlive
// every object built from it (destroy or shut down the World first).
class JsonContent final : public ContentSource {
public:
    // Reads the manifest (build.json) now; a missing or malformed one is
    // logged and leaves the build list empty.
    JsonContent(std::string contentDir, World& world);
    ~JsonContent() override;
    JsonContent(const JsonContent&) = delete;
    JsonContent& operator=(const JsonContent&) = delete;

    const std::vector<SceneEntry>& BuildList() const override { return _buildList; }
    const std::vector<SceneEntry>& SampleList() const override { return _sampleList; }
    bool BuildScene(int buildIndex) override;
    Platform::GameObject* BuildPrefab(std::string_view path, Platform::GameObject* parent) override;
    // Objects written in a scene file (plain ones and prefab instances placed
    // there) are built again from their place in that file, prefab instances
    // made by code from their prefab; anything else is refused and logged.
    Platform::GameObject* BuildCopy(const Platform::GameObject& original, Platform::GameObject* parent) override;
    Platform::Asset* LoadAsset(std::string_view nameOrPath) override;

    // The scene's objects are gone (the world unloaded them): forgets where
    // they came from and the scene's file, which is read again if the scene
    // is built again. The content check calls this after each scene, so that
    // parsed scene files do not pile up over a long build list.
    void ReleaseScene(int buildIndex);
    // How many asset files have been loaded (or tried).
    std::size_t AssetCount() const { return _assets.size(); }

    // By default an error line repeats in every call that meets it (a replay
    // of a broken scene logs again). The content check wants each distinct
    // line once, however many scenes instance the same broken prefab.
    void ReportEachErrorOnce(bool once) { _reportOnce = once; }

    // The folder's path joined with a content-relative path, as error lines
    // name files.
    std::string DisplayPath(std::string_view relative) const override;
    std::vector<std::string> JsonFilesIn(std::string_view folder) const override;

private:
    using Json = nlohmann::json;
    struct Document;
    struct Scope;
    struct Assignment;
    struct Pending;
    struct Build;
    struct Attr;
    struct Attrs;
    struct ValueSite;
    struct AssetSlot;
    class Where;
    class CallGuard;

    // Where an object was built from, kept so that it can be built again.
    struct ObjectSource {
        enum class Kind : std::uint8_t { SceneFile, CodePrefab, InsidePrefab };
        std::uint32_t generation = 0;
        Kind kind = Kind::SceneFile;
        // SceneFile: the file, the object's (or the instance's) description
        // in it, its JSON pointer, and its path as the file's references
        // name it.
        const Document* doc = nullptr;
        const Json* spec = nullptr;
        std::string pointer;
        std::string path;
        // CodePrefab and InsidePrefab: the prefab's path.
        std::string prefab;
    };

    // --- files and errors (content_loader.cpp) ---
    void ReadManifest();
    // One list of the manifest ("scenes" or "samples"); false when an entry
    // is bad (reported). Names must be unique across both lists.
    bool ReadSceneList(const Document& doc, const char* key, std::vector<SceneEntry>& list,
                       std::unordered_set<std::string>& names);
    // The cached document of a content-relative path, read and parsed on
    // first use; never null.
    const Document& Doc(const std::string& relative);
    enum class FileRead { Ok, Missing, Failed };
    // Reads a content file whole, refusing (with why) one whose real path is
    // outside the folder's, one that is not a regular file (never blocking
    // on a FIFO) and one past the size limit.
    FileRead ReadContentFile(const std::string& relative, std::string& text, std::string& why) const;
    // Reports "file: pointer: message" (no pointer: "file: message").
    void Report(const std::string& file, const std::string& pointer, const std::string& message);
    void ReportLine(const std::string& line);
    // What a path may name: a .json file (scenes, prefabs), an asset (a .json
    // file, a mesh's .gltf or .glb, a texture's .ppm), or any file (a mesh's
    // buffers).
    enum class PathKind : std::uint8_t { Json, Asset, Any };
    // Normalises a content-relative path; false (with why) if it is empty,
    // absolute, leaves the folder or is not of the kind.
    static bool NormalizePath(std::string_view path, std::string& out, std::string& why,
                              PathKind kind = PathKind::Json);
    // The content folder as error lines name it when no file is to blame.
    std::string DirName() const { return _dir.empty() ? std::string(".") : _dir; }

    // --- scenes and prefabs (content_build.cpp) ---
    Platform::GameObject* BuildObject(const Json& spec, Platform::GameObject* parent, const Document& doc,
                                      const std::string& pointer, const Scope* scope, const Attrs* outer, Build& b);
    // spec and doc are null when code instantiates the prefab.
    Platform::GameObject* BuildInstance(const Json* spec, const std::string& prefabPath, Platform::GameObject* parent,
                                        const Document* doc, const std::string& pointer, const Scope* scope,
                                        const Attrs* outer, Build& b);
    void AddComponents(const Json& list, Platform::GameObject& object, const Document& doc, const std::string& pointer,
                       const Scope* scope, Build& b);
    void ApplyOverrides(const Json& overrides, Platform::GameObject& root, const Document& doc,
                        const std::string& pointer, const Scope* scope, Build& b);
    // The attributes written on spec, replaced by those of instances around it.
    void CollectAttrs(const Json* spec, const Document* doc, const std::string& pointer, const Attrs* outer,
                      Attrs& out) const;
    void ApplyAttrs(Platform::GameObject& object, const Attrs& attrs);
    void ApplyAssignments(Build& b);
    // Notes where object was built from: its description in a scene file, or
    // within a prefab (scope is the file's scope).
    void RememberSource(const Platform::GameObject& object, const Scope* scope, const Document& doc, const Json& spec,
                        const std::string& pointer);
    // A copy's objects are named in the scene file by the original's path.
    void RenameSources(const Platform::GameObject& object, const std::string& path);

    // --- values and assets (content_values.cpp) ---
    void AssignValue(void* field, const Platform::TypeDesc& type, const Json& value, const ValueSite& site,
                     const Where& pointer);
    void AssignReference(void* field, const Platform::TypeDesc& type, const Json& value, const ValueSite& site,
                         const Where& pointer);
    // {"object": PATH, "action": "Kind::Method"}: the action on the first
    // component of that object that can run it.
    void AssignCallback(void* field, const Platform::TypeDesc& type, const Json& value, const ValueSite& site,
                        const Where& pointer);
    Platform::GameObject* ResolveObject(const Scope& scope, std::string_view path) const;
    // The asset at a normalised path; errors are reported at (file, pointer)
    // when given, else at the asset file itself.
    Platform::Asset* AssetAt(const std::string& relative, const std::string* file, const std::string& pointer);
    void AssignAssetFields(Platform::Asset& asset, const Document& doc);
    // A mesh from a .gltf or .glb file, a texture from a .png one
    // (content_media.cpp); null with the error line in slot.failure
    // (reported), or slot.missing, when the file cannot be read as one.
    Platform::Asset* LoadFileAsset(const std::string& relative, AssetSlot& slot);

    std::string _dir;
    std::string _realDir;  // _dir with every symlink resolved; empty when it does not exist
    // Where each folder that content files were read from really is (every
    // symlink resolved): resolving a whole path costs a lookup per part of
    // it, which adds up to milliseconds at a browser page's start.
    mutable std::unordered_map<std::string, std::string> _realFolders;
    // Where the file at full really is, or "" with errno set.
    std::string RealPathOf(const std::string& full) const;
    World& _world;
    std::string _manifestFile;
    std::vector<SceneEntry> _buildList;
    std::vector<SceneEntry> _sampleList;
    // By object slot; an entry whose generation differs belongs to an object
    // that is gone.
    std::unordered_map<std::uint32_t, ObjectSource> _sources;
    std::unordered_map<std::string, std::unique_ptr<Document>> _docs;
    std::unordered_map<std::string, std::unique_ptr<AssetSlot>> _assets;
    // Assets created but whose fields are not assigned yet: asset references
    // are followed through this queue, not by recursion, so long chains and
    // cycles of assets are safe.
    std::deque<std::pair<Platform::Asset*, const Document*>> _assetQueue;
    bool _drainingAssets = false;

    // Errors of the current top-level call (deduplicated lines) and overall.
    std::unordered_set<std::string> _reported;
    long _errorsSeen = 0;
    int _callDepth = 0;
    bool _reportOnce = false;
};

}  // namespace Engine
