// Scene objects and prefab instances from their JSON descriptions.
#include <algorithm>
#include <initializer_list>

#include "engine/content_internal.h"
#include "engine/content_loader.h"
#include "platform/log.h"

namespace Engine {

namespace {

using Json = nlohmann::json;
using ContentText::Describe;
using ContentText::Pointer;
using ContentText::Quote;

// Far deeper than any authored hierarchy; it keeps hostile nesting from
// exhausting the stack (the build and the World both recurse per level).
constexpr int kMaxDepth = 100;
// Compared with the number of prefabs already being built, so with 32 on the stack a 33rd is
// refused. It is counted apart from kMaxDepth, which instances use up as well.
constexpr std::size_t kMaxPrefabNesting = 32;
// Stops prefabs that each place many copies of the next from multiplying
// into more objects than memory holds.
constexpr std::size_t kMaxObjectsPerBuild = 200000;

// "prefab" is not in this list because BuildObject sends a description that has it to
// BuildInstance before these keys are checked.
const std::initializer_list<const char*> kObjectKeys = {"name",     "tag",   "active",     "position",
                                                        "rotation", "scale", "components", "children"};
// There is no "components" here: an instance changes the components of its prefab through
// "override", and one that lists "components" gets an unknown key error.
const std::initializer_list<const char*> kInstanceKeys = {"prefab",   "name",  "tag",      "active",  "position",
                                                          "rotation", "scale", "override", "children"};

// Joins the keys in the order of the list, so the error messages name them in that order.
std::string KeyList(std::initializer_list<const char*> keys) {
    std::string out;
    for (const char* k : keys) {
        if (!out.empty()) out += ", ";
        out += k;
    }
    return out;
}

// The std::string on the left makes this a comparison of the text, not of the addresses of two
// literals.
bool Allowed(std::initializer_list<const char*> keys, const std::string& key) {
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

// Counts one level for as long as it lives. The destructor takes the level back on each early
// return and on an exception, so siblings start from the same depth.
struct DepthGuard {
    explicit DepthGuard(int& depth) : depth(depth) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& depth;
};

}  // namespace

// ---------------------------------------------------------------- objects

Platform::GameObject* JsonContent::BuildObject(const Json& spec, Platform::GameObject* parent, const Document& doc,
                                               const std::string& pointer, const Scope* scope, const Attrs* outer,
                                               Build& b) {
    // A null return means that nothing was built for this description. The loops over children
    // ignore it and go on with the next sibling, so one bad entry does not hide the errors of the
    // others.
    if (!spec.is_object()) {
        Report(doc.file, pointer, "an object is written {\"name\": ...}, got " + Describe(spec));
        return nullptr;
    }
    // Tested before the guard adds this level: 100 levels pass and the 101st is refused. A prefab
    // instance takes two of them, one for the instance's description and one for the prefab's
    // root, which comes through here again.
    if (b.depth >= kMaxDepth) {
        Report(doc.file, pointer, "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    if (b.objects >= kMaxObjectsPerBuild) {
        // One line for the whole build, not one per object left out.
        if (!b.overCap)
            Report(doc.file, pointer,
                   "more than " + std::to_string(kMaxObjectsPerBuild) +
                       " objects in one build; this object and every later one are left out");
        // Stays set for the rest of the build, which keeps the later refusals silent.
        b.overCap = true;
        return nullptr;
    }
    DepthGuard depth(b.depth);

    // The key alone decides: a description with "prefab" is an instance, even if its value turns
    // out to be wrong.
    if (auto prefab = spec.find("prefab"); prefab != spec.end()) {
        std::string at = Pointer(pointer, "prefab");
        if (!prefab->is_string()) {
            Report(doc.file, at, "expected a prefab path, got " + Describe(*prefab));
            return nullptr;
        }
        std::string relative, why;
        // The cycle check in BuildInstance compares paths as plain strings, so it has to get the
        // normalized path and not the one the author typed.
        if (!NormalizePath(prefab->get_ref<const std::string&>(), relative, why)) {
            Report(doc.file, at, Quote(prefab->get_ref<const std::string&>()) + ": " + why);
            return nullptr;
        }
        // Passing outer on lets a prefab whose root is itself an instance of another prefab still
        // take the name, tag and transform given by the instance around it.
        Platform::GameObject* instance = BuildInstance(&spec, relative, parent, &doc, pointer, scope, outer, b);
        // The instance as a whole is what its file describes here, overrides
        // included, not the prefab's root alone.
        if (instance) RememberSource(*instance, scope, doc, spec, pointer);
        // RememberSource had to come after the build: the root already got a record as part of the
        // prefab, and the one for the instance replaces it.
        return instance;
    }

    // An unknown key is reported but does not stop the object from being built, so its components
    // and children are still checked in the same pass.
    for (auto it = spec.begin(); it != spec.end(); ++it)
        if (!Allowed(kObjectKeys, it.key()))
            Report(doc.file, Pointer(pointer, it.key()),
                   "unknown key " + Quote(it.key()) + " (an object takes " + KeyList(kObjectKeys) + ")");

    Attrs attrs;
    // Gathered before the object exists because its name and active state are needed to create it.
    // The tag and transform wait for ApplyAttrs.
    CollectAttrs(&spec, &doc, pointer, outer, attrs);

    std::string name = "GameObject";
    // A missing or wrong name leaves "GameObject" in place and the build goes on. The error names
    // attrs.name.doc, which may be the file of an outer instance rather than the one being read
    // here.
    if (!attrs.name.value) {
        Report(doc.file, pointer, "an object needs a \"name\"");
    } else if (!attrs.name.value->is_string()) {
        Report(attrs.name.doc->file, attrs.name.Pointer(), "expected a name, got " + Describe(*attrs.name.value));
    } else {
        name = attrs.name.value->get<std::string>();
        // Object paths split on '/', so such a name could never be referred to.
        if (name.empty() || name.find('/') != std::string::npos)
            Report(attrs.name.doc->file, attrs.name.Pointer(), "an object name is non-empty and has no '/'");
    }
    bool active = true;
    if (attrs.active.value) {
        if (attrs.active.value->is_boolean())
            active = attrs.active.value->get<bool>();
        else
            Report(attrs.active.doc->file, attrs.active.Pointer(),
                   "expected true or false, got " + Describe(*attrs.active.value));
    }

    Platform::GameObject& object = _world.NewObject(std::move(name), parent, active);
    // Counts real objects: an instance passes through BuildObject twice, for itself and for the
    // prefab's root, but adds one here.
    ++b.objects;
    RememberSource(object, scope, doc, spec, pointer);
    ApplyAttrs(object, attrs);
    // Components are attached before the children are built, but their field values are just noted
    // down. ApplyAssignments writes them later, when the whole tree exists.
    if (auto it = spec.find("components"); it != spec.end())
        AddComponents(*it, object, doc, Pointer(pointer, "components"), scope, b);
    if (auto it = spec.find("children"); it != spec.end()) {
        // The object itself is kept when its "children" is no array; it is returned without them.
        if (!it->is_array()) {
            Report(doc.file, Pointer(pointer, "children"), "expected an array of objects, got " + Describe(*it));
        } else {
            // Children get the same scope but a null outer: attributes set on an instance go to
            // the prefab's root and not to what is below it.
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildObject((*it)[i], &object, doc, Pointer(Pointer(pointer, "children"), i), scope, nullptr, b);
        }
    }
    return &object;
}

// Put together on demand, so the text is made only when there is an error to report. The qualified
// call is needed because the plain name would find this method itself.
std::string JsonContent::Attr::Pointer() const { return ContentText::Pointer(*object, key); }

// Fills out in two passes, the description's own values first and then those of outer on top. With
// a prefab root named "Tree" at [0,0,0] and an instance that gives just the name "Oak", the result
// is "Oak" at [0,0,0]. No types are checked here; each Attr keeps its document and place so that
// whoever reads it can report the error where the value was written.
void JsonContent::CollectAttrs(const Json* spec, const Document* doc, const std::string& pointer, const Attrs* outer,
                               Attrs& out) const {
    // The slots keep the address of pointer and of the JSON value, not copies, so both must
    // outlive out. spec is null for a prefab instantiated without a description.
    if (spec)
        for (auto [slot, key] : {std::pair{&out.name, "name"},
                                 {&out.tag, "tag"},
                                 {&out.active, "active"},
                                 {&out.position, "position"},
                                 {&out.rotation, "rotation"},
                                 {&out.scale, "scale"}})
            if (auto it = spec->find(key); it != spec->end()) *slot = Attr{&*it, doc, &pointer, key};
    if (outer)
        for (auto [mine, theirs] : {std::pair{&out.name, &outer->name},
                                    {&out.tag, &outer->tag},
                                    {&out.active, &outer->active},
                                    {&out.position, &outer->position},
                                    {&out.rotation, &outer->rotation},
                                    {&out.scale, &outer->scale}})
            if (theirs->value) *mine = *theirs;
}

// Sets what was given and leaves the rest as the new object has it. A value that cannot be read is
// reported and skipped without touching the others.
void JsonContent::ApplyAttrs(Platform::GameObject& object, const Attrs& attrs) {
    if (const Json* tag = attrs.tag.value) {
        if (tag->is_string())
            object.SetTag(tag->get<std::string>());
        else
            Report(attrs.tag.doc->file, attrs.tag.Pointer(), "expected a tag, got " + Describe(*tag));
    }
    Platform::Transform& t = object.GetTransform();
    auto vector = [&](const Attr& attr, auto&& set) {
        if (!attr.value) return;
        float v[3];
        std::string why;
        // The setter runs only after all three numbers were read, so a bad vector is never applied
        // in part.
        if (ContentText::ReadFloats(*attr.value, v, 3, why))
            set(Platform::Vector3(v[0], v[1], v[2]));
        else
            Report(attr.doc->file, attr.Pointer(), why);
    };
    vector(attrs.position, [&](Platform::Vector3 v) { t.SetLocalPosition(v); });
    vector(attrs.rotation, [&](Platform::Vector3 v) { t.SetLocalEulerAngles(v); });
    vector(attrs.scale, [&](Platform::Vector3 v) { t.SetLocalScale(v); });
}

// Attaches the components and queues their fields in b.pending without writing any. Each bad entry
// is reported and skipped, so the rest of the list is still attached.
void JsonContent::AddComponents(const Json& list, Platform::GameObject& object, const Document& doc,
                                const std::string& pointer, const Scope* scope, Build& b) {
    if (!list.is_array()) {
        Report(doc.file, pointer, "expected an array of components, got " + Describe(list));
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& spec = list[i];
        std::string at = Pointer(pointer, i);
        if (!spec.is_object()) {
            Report(doc.file, at, "a component is written {\"type\": ..., fields...}, got " + Describe(spec));
            continue;
        }
        auto type = spec.find("type");
        if (type == spec.end()) {
            Report(doc.file, at, "a component needs a \"type\"");
            continue;
        }
        if (!type->is_string()) {
            Report(doc.file, Pointer(at, "type"), "expected a component kind, got " + Describe(*type));
            continue;
        }
        const std::string& kind = type->get_ref<const std::string&>();
        const Platform::ClassInfo* cls = Platform::FindClass(kind);
        if (!cls) {
            Report(doc.file, Pointer(at, "type"), "unknown component kind " + Quote(kind));
            continue;
        }
        // Both cases share one report: an asset kind, and a component kind that has no function to
        // create it, which is how an abstract one is told.
        if (cls->isAsset || !cls->createComponent) {
            Report(doc.file, Pointer(at, "type"),
                   Quote(kind) + (cls->isAsset ? " is an asset kind, not a component kind"
                                               : " is an abstract kind and cannot be placed"));
            continue;
        }
        Platform::Component& component = _world.AttachComponent(object, cls->createComponent(), cls);
        // Must be read before the emplace_back below: the size now is the index the new entry
        // gets, for example 3 when three are pending. ApplyOverrides uses it to find this
        // component's assignments again, and an index stays right however the list grows.
        b.pendingIndex[&component] = b.pending.size();
        Pending& pending = b.pending.emplace_back(Pending{&component, {}, cls, &doc, at});
        for (auto it = spec.begin(); it != spec.end(); ++it) {
            if (it.key() == "type") continue;
            const Platform::FieldInfo* field = cls->FindField(it.key());
            if (!field) {
                Report(doc.file, Pointer(at, it.key()),
                       "unknown field " + Quote(it.key()) + " of component kind " + cls->name);
                continue;
            }
            // Keeps pointers to the JSON value and its document, so these must stay in place until
            // ApplyAssignments has run. The key is stored instead of a full pointer, since the
            // component's own place supplies the rest; the final true says so.
            pending.assignments.push_back({field, &it.value(), &doc, it.key(), {}, scope, true});
        }
    }
}

// ---------------------------------------------------------------- prefabs

Platform::GameObject* JsonContent::BuildInstance(const Json* spec, const std::string& prefabPath,
                                                 Platform::GameObject* parent, const Document* doc,
                                                 const std::string& pointer, const Scope* scope, const Attrs* outer,
                                                 Build& b) {
    // Problems with the prefab file itself are the instance's "prefab" key's,
    // or the file's when instantiated from code.
    auto reportAtSite = [&](const std::string& message) {
        // Without a document there is no description that could be blamed, so the message goes to
        // the prefab's own path.
        if (doc)
            Report(doc->file, Pointer(pointer, "prefab"), message);
        else
            Report(DisplayPath(prefabPath), "", message);
    };
    // From here on, wherever spec is set doc must be set too; the code dereferences doc without
    // asking.
    if (spec)
        for (auto it = spec->begin(); it != spec->end(); ++it)
            if (!Allowed(kInstanceKeys, it.key()))
                Report(doc->file, Pointer(pointer, it.key()),
                       "unknown key " + Quote(it.key()) + " (a prefab instance takes " + KeyList(kInstanceKeys) + ")");

    // The stack holds the prefabs being built right now, so placing one prefab twice side by side
    // is no cycle. With a, b and c on the stack, a request for b reports "b -> c -> b".
    if (auto again = std::find(b.prefabStack.begin(), b.prefabStack.end(), prefabPath); again != b.prefabStack.end()) {
        std::string chain;
        for (auto it = again; it != b.prefabStack.end(); ++it) chain += *it + " -> ";
        reportAtSite("prefab cycle: " + chain + prefabPath);
        return nullptr;
    }
    if (b.prefabStack.size() >= kMaxPrefabNesting) {
        reportAtSite("prefabs are nested deeper than " + std::to_string(kMaxPrefabNesting) + " levels");
        return nullptr;
    }
    // The reference is held while nested prefabs load their own documents, and the pending
    // assignments point into it afterwards, so loading another document must not move this one.
    const Document& prefab = Doc(prefabPath);
    if (!prefab.exists) {
        reportAtSite(doc ? "no prefab file " + Quote(prefabPath) : std::string("no such prefab file"));
        return nullptr;
    }
    // A file that is there but failed to load has its own ready error line, which is reported as
    // it is instead of as a problem of the instance.
    if (!prefab.ok) {
        ReportLine(prefab.error);
        return nullptr;
    }
    // A file that is no object and one without "root" both end in the same report; the type is
    // tested first, before the iterator is looked at.
    auto rootSpec = prefab.root.is_object() ? prefab.root.find("root") : prefab.root.end();
    if (!prefab.root.is_object() || rootSpec == prefab.root.end()) {
        Report(prefab.file, "", "a prefab file is an object {\"root\": OBJECT}");
        return nullptr;
    }
    for (auto it = prefab.root.begin(); it != prefab.root.end(); ++it)
        if (it.key() != "root") Report(prefab.file, Pointer("", it.key()), "unknown key " + Quote(it.key()));

    // The instance's own attributes, then those of instances around it, win
    // over the prefab root's.
    Attrs attrs;
    // These are handed to BuildObject as its outer, where they win over what the prefab's root
    // says about itself.
    CollectAttrs(spec, doc, pointer, outer, attrs);

    // Each instance gets a scope of its own, so paths written in the prefab are looked up inside
    // this copy of it. Assignments keep the scope's address until they are applied, so b.scopes
    // must not move its elements when nested instances add theirs.
    Scope& inside = b.scopes.emplace_back();
    inside.prefab = prefabPath;
    b.prefabStack.push_back(prefabPath);
    Platform::GameObject* root = BuildObject(*rootSpec, parent, prefab, "/root", &inside, &attrs, b);
    // Popped before the extra children are built: those come from the placing file, and one of
    // them may use this same prefab again without being taken for a cycle.
    b.prefabStack.pop_back();
    if (!root) return nullptr;
    // Has to be set before ApplyOverrides, which looks up child paths through this scope.
    inside.root = root;

    if (spec) {
        // Extra children belong to the file that adds them, and so do their
        // paths.
        if (auto it = spec->find("children"); it != spec->end()) {
            if (!it->is_array()) {
                Report(doc->file, Pointer(pointer, "children"), "expected an array of objects, got " + Describe(*it));
            } else {
                // Uses the caller's scope and document, not inside and prefab, and runs after the
                // prefab's own children are in place.
                for (std::size_t i = 0; i < it->size(); ++i)
                    BuildObject((*it)[i], root, *doc, Pointer(Pointer(pointer, "children"), i), scope, nullptr, b);
            }
        }
        // Inner instances applied theirs already, so the outermost override
        // of a field is the one that stays.
        if (auto it = spec->find("override"); it != spec->end())
            ApplyOverrides(*it, *root, *doc, Pointer(pointer, "override"), &inside, b);
    }
    return root;
}

// Changes queued assignments rather than components, so it has to run before ApplyAssignments.
// Each key picks one component of the instance, and its fields replace or join what is already
// queued for that component.
void JsonContent::ApplyOverrides(const Json& overrides, Platform::GameObject& root, const Document& doc,
                                 const std::string& pointer, const Scope* scope, Build& b) {
    if (!overrides.is_object()) {
        Report(doc.file, pointer,
               "expected an object {\"Kind\" or \"child/path:Kind\": {fields...}}, got " + Describe(overrides));
        return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string& key = it.key();
        std::string at = Pointer(pointer, key);
        // Split at the last colon, so a path may contain colons itself: "arm/hand:Light" gives the
        // path "arm/hand" and the kind "Light". A plain "Light" has an empty path and means the
        // root, and "arm:" has an empty kind and is reported.
        std::size_t colon = key.rfind(':');
        std::string path = colon == std::string::npos ? std::string() : key.substr(0, colon);
        std::string kind = colon == std::string::npos ? key : key.substr(colon + 1);
        const Platform::ClassInfo* cls = kind.empty() ? nullptr : Platform::FindClass(kind);
        if (!cls || cls->isAsset) {
            Report(doc.file, at,
                   kind.empty() ? std::string("an override key is \"Kind\" or \"child/path:Kind\"")
                                : "unknown component kind " + Quote(kind));
            continue;
        }
        Platform::GameObject* target = path.empty() ? &root : ResolveObject(*scope, path);
        if (!target) {
            Report(doc.file, at, "no object " + Quote(path) + " in the prefab instance of " + scope->prefab);
            continue;
        }
        Platform::Component* component = nullptr;
        for (const auto& c : target->Components())
            if (c->Class() && c->Class()->DerivesFrom(cls)) {
                // The first match in the object's order wins, so a key naming a base kind reaches
                // the first component derived from it.
                component = c.get();
                break;
            }
        auto pending = component ? b.pendingIndex.find(component) : b.pendingIndex.end();
        // Also catches a component that is on the object but was not attached by AddComponents in
        // this build: it has no queue to change.
        if (pending == b.pendingIndex.end()) {
            Report(doc.file, at,
                   "object " + Quote(path.empty() ? "." : path) + " has no component of kind " + cls->name);
            continue;
        }
        const Json& fields = it.value();
        if (!fields.is_object()) {
            Report(doc.file, at, "expected an object of field values, got " + Describe(fields));
            continue;
        }
        std::vector<Assignment>& assignments = b.pending[pending->second].assignments;
        for (auto f = fields.begin(); f != fields.end(); ++f) {
            // Looked up in the component's real class, not the kind in the key, so a key with a
            // base kind can still set fields of the derived one.
            const Platform::FieldInfo* field = component->Class()->FindField(f.key());
            if (!field) {
                Report(doc.file, Pointer(at, f.key()),
                       "unknown field " + Quote(f.key()) + " of component kind " + component->Class()->name);
                continue;
            }
            // Carries its full pointer and false for underComponent, because it is written in the
            // instance's description and not below the component's own place.
            Assignment assignment{field, &f.value(), &doc, {}, Pointer(at, f.key()), scope, false};
            auto same = std::find_if(assignments.begin(), assignments.end(),
                                     [&](const Assignment& a) { return a.field == field; });
            // One entry per overridden field: if the prefab writes 1, an inner instance 2 and the
            // outer one 3, a single assignment with 3 remains. Its document and scope are replaced
            // along with the value, so errors name the override.
            if (same != assignments.end())
                *same = std::move(assignment);
            else
                assignments.push_back(std::move(assignment));
        }
    }
}

void JsonContent::RememberSource(const Platform::GameObject& object, const Scope* scope, const Document& doc,
                                 const Json& spec, const std::string& pointer) {
    ObjectSource& source = _sources[object.Slot()];
    // Clears what an earlier object in the same slot may have left. The generation then ties the
    // record to this object, and readers compare it before they use the record.
    source = ObjectSource{};
    source.generation = object.Generation();
    // A scope with scene roots marks an object described by the scene file. It keeps its document
    // and description so that BuildCopy can build it again; both must live as long as the record.
    if (scope && scope->sceneRoots) {
        source.kind = ObjectSource::Kind::SceneFile;
        source.doc = &doc;
        source.spec = &spec;
        source.pointer = pointer;
        source.path = object.Path();
    } else {
        // Only the prefab's path is kept, for the message with which BuildCopy refuses such an
        // object.
        source.kind = ObjectSource::Kind::InsidePrefab;
        source.prefab = doc.path;
    }
}

// ---------------------------------------------------------------- copies

Platform::GameObject* JsonContent::BuildCopy(const Platform::GameObject& original, Platform::GameObject* parent) {
    CallGuard guard(*this);
    Platform::GameObject* root = nullptr;
    std::string what = Quote(original.Path());
    try {
        // A record with another generation belongs to a different object that used the slot, and
        // counts as no record.
        auto found = _sources.find(original.Slot());
        if (found == _sources.end() || found->second.generation != original.Generation()) {
            Platform::Log::Error("Instantiate: cannot copy " + what + ": it was not built from content");
            return nullptr;
        }
        // A copy: building inserts into _sources, which may move the entry.
        ObjectSource source = found->second;
        if (source.kind == ObjectSource::Kind::InsidePrefab) {
            Platform::Log::Error("Instantiate: cannot copy " + what + ": it is part of a prefab instance (" +
                                 source.prefab + "); copy the instance's root or instantiate the prefab");
            return nullptr;
        }
        Build b;
        if (source.kind == ObjectSource::Kind::CodePrefab) {
            root = BuildInstance(nullptr, source.prefab, parent, nullptr, "", nullptr, nullptr, b);
            if (root) {
                // BuildInstance left a record that calls the root part of a prefab. Replacing it
                // with the original's kind lets the copy be copied in turn, but it needs the new
                // object's own generation.
                ObjectSource& mine = _sources[root->Slot()];
                mine = source;
                mine.generation = root->Generation();
            }
        } else {
            // Paths of the scene file resolve in the scene as it is now,
            // except those into the original.
            b.sceneRoots = _world.Roots();
            Scope& scene = b.scopes.emplace_back();
            scene.sceneRoots = &b.sceneRoots;
            // Points into the local source, which lives until ApplyAssignments is done.
            scene.copyOf = &source.path;
            root = BuildObject(*source.spec, parent, *source.doc, source.pointer, &scene, nullptr, b);
            // The copy is known only after the build, but references are resolved in
            // ApplyAssignments, so it must be set before that call.
            scene.copy = root;
            if (root) RenameSources(*root, source.path);
        }
        ApplyAssignments(b);
    } catch (const std::exception& e) {
        Report(DirName(), "", "internal error while copying " + what + ": " + e.what());
    } catch (...) {
        Report(DirName(), "", "internal error while copying " + what);
    }
    if (guard.Clean()) return root;
    // As for a prefab: nothing half-built stays, and none of it has woken.
    if (root) _world.Destroy(*root);
    return nullptr;
}

// Gives the copy's records the paths of the original, since the file's references are written with
// those. A copy of "Yard/Tree" placed under "Field" is recorded as "Yard/Tree" and its child as
// "Yard/Tree/Leaf", so a copy of the copy still recognises them. It stops at objects that came
// from inside a prefab, whose records hold no scene path.
void JsonContent::RenameSources(const Platform::GameObject& object, const std::string& path) {
    auto found = _sources.find(object.Slot());
    if (found == _sources.end() || found->second.generation != object.Generation() ||
        found->second.kind != ObjectSource::Kind::SceneFile)
        return;
    found->second.path = path;
    for (const Platform::GameObject* child : object.Children()) RenameSources(*child, path + "/" + child->Name());
}

// The last step of a build: writes all queued values into the components, then checks the required
// fields. Waiting until now lets a reference name an object that was built after the component
// holding it.
void JsonContent::ApplyAssignments(Build& b) {
    for (Pending& p : b.pending) {
        const Where component(p.pointer);
        for (const Assignment& a : p.assignments) {
            // Document and scope come from the assignment, not the component, so an overridden
            // value is reported and resolved as part of the override that wrote it.
            ValueSite site{a.doc, &a.doc->file, a.scope, a.field};
            void* address = a.field->address(p.component);
            if (a.underComponent)
                AssignValue(address, *a.field->type, *a.value, site, Where(component, a.key));
            else
                AssignValue(address, *a.field->type, *a.value, site, Where(a.pointer));
        }
        // A reference the code cannot do without must be written, here or in
        // an override; one that is written but does not resolve has its own
        // error line already.
        for (const Platform::ClassInfo* cls = p.cls; cls && p.doc; cls = cls->base)
            for (const Platform::FieldInfo& f : cls->fields) {
                if (!f.required) continue;
                // An explicit null counts as not given, so an override that sets a required field
                // to null is reported even if the prefab had filled it.
                bool given = std::any_of(p.assignments.begin(), p.assignments.end(),
                                         [&](const Assignment& a) { return a.field == &f && !a.value->is_null(); });
                if (!given)
                    Report(p.doc->file, p.pointer,
                           p.cls->name + " needs \"" + f.name + "\" set; the game cannot run without it");
            }
    }
}

}  // namespace Engine
