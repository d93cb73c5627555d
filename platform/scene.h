#pragma once
// Scene objects, their transforms and components, and the scene list.
//
// Hooks of a component, in the order the engine calls them (engine/world.h
// holds the full frame order):
//   Awake      once, when its object is first active in the hierarchy
//   OnEnable   after Awake, and each time it becomes active and enabled again
//   Start      once, before its first Update
//   OnTriggerEnter   when a volume on its object begins to overlap another
//   Update, LateUpdate   every frame while active and enabled
//   OnDisable  when it stops being active and enabled
//   OnDestroy  when its object is destroyed or its scene unloaded (if it woke)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace Engine {
class World;
class Physics;
}  // namespace Engine

namespace Platform {

class GameObject;
class Component;
class Collider;
struct ClassInfo;

enum class Space { Self, World };

// Where a registered component kind sits among the registered kinds: the
// chain of its registered bases from the root down to itself. "Is this
// component a T" is then one comparison, chain[depth of T] == T's chain, for
// T itself and for every kind derived from it. Built at registration
// (platform/registry.h).
struct KindChain {
    static constexpr std::uint32_t kMaxDepth = 8;
    std::uint32_t depth = 0;
    const KindChain* chain[kMaxDepth] = {};
};

namespace detail {
// The chain of the kind registered for this exact type, or nullptr.
const KindChain* FindKindChain(const std::type_info& type);
std::size_t RegisteredKindCount();

// T's chain, looked up once T is registered.
template <class T>
const KindChain* KindChainOf() {
    static const KindChain* chain = nullptr;
    static std::size_t seen = static_cast<std::size_t>(-1);
    if (!chain) [[unlikely]] {
        std::size_t count = RegisteredKindCount();
        if (count != seen) {
            seen = count;
            chain = FindKindChain(typeid(T));
        }
    }
    return chain;
}
}  // namespace detail

// Objects whose world placement changed, each once per epoch (the engine's
// trigger contacts watch the transforms of their volumes this way).
struct MoveLog {
    std::vector<GameObject*> moved;
    std::uint32_t epoch = 1;
};

// The world placement (matrix, rotation, scale) is kept and computed again
// only after the transform or one of its ancestors changed: a change marks
// the transform and its descendants, and a descendant that is marked already
// has its own descendants marked.
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}

    GameObject& GetGameObject() const { return *_owner; }

    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) {
        _localPosition = p;
        Invalidate();
    }
    Quaternion LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion q) {
        _localRotation = q;
        Invalidate();
    }
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) {
        _localScale = s;
        Invalidate();
    }
    // Euler angles in degrees, applied z, x, y like the usual engine convention.
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vector3 degrees);

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 LossyScale() const;

    // Left-handed axes: +z forward, +x right, +y up.
    Vector3 Forward() const;
    Vector3 Right() const;
    Vector3 Up() const;

    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = {0, 1, 0});

    // Local-to-world matrix (column-major).
    glm::mat4 LocalToWorld() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // Counts the times the world placement was marked as changed (its own or
    // an ancestor's placement set, or another parent): while it reads the
    // same, LocalToWorld is the matrix it was, bit for bit, so a reader that
    // kept what it worked out from it may pass over it without reading it.
    std::uint32_t Changes() const { return _changes; }

private:
    friend class Engine::World;
    friend class Engine::Physics;

    void Invalidate() {
        if (!_dirty) MarkDirty();
    }
    void MarkDirty();
    void Refresh() const {
        if (_dirty) Recompute();
    }
    void Recompute() const;

    GameObject* _owner;
    Vector3 _localPosition{0, 0, 0};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1, 1, 1};
    // The world placement as of the last Recompute; stale while _dirty.
    mutable glm::mat4 _world{1.0f};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
    mutable Vector3 _worldScale{1, 1, 1};
    mutable bool _dirty = true;
    std::uint32_t _changes = 0;
    // Told of the first change of each of its epochs, when watched.
    MoveLog* _moveLog = nullptr;
    std::uint32_t _loggedEpoch = 0;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name) : _name(std::move(name)) {}
    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Runs Awake/OnEnable or OnDisable hooks of the affected components at once.
    void SetActive(bool active);

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    GameObject* Parent() const { return _parent; }
    std::size_t ChildCount() const { return _children.size(); }
    GameObject* Child(std::size_t i) const { return i < _children.size() ? _children[i] : nullptr; }
    const std::vector<GameObject*>& Children() const { return _children; }
    // A direct child by name, or nullptr.
    GameObject* FindChild(std::string_view name) const;
    // A descendant by "a/b/c" path relative to this object, or nullptr.
    GameObject* FindPath(std::string_view path) const;
    // "Root/Child/Leaf".
    std::string Path() const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // First component of kind T (or derived from it) on this object, or nullptr.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (T* t = As<T>(c.get())) return t;
        return nullptr;
    }
    // First T on this object or a descendant, depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (GameObject* child : _children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Every T on this object and its descendants, depth-first, appended to out.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (const auto& c : _components)
            if (T* t = As<T>(c.get())) out.push_back(t);
        for (GameObject* child : _children) child->GetComponentsInChildren(out, includeInactive);
    }

    // Adds a component of a registered kind at run time; its hooks run as for
    // a component of a newly activated object.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponentOwned(std::make_unique<T>()));
    }
    Component* AddComponentOwned(std::unique_ptr<Component> component);

    void SetParent(GameObject* parent, bool worldPositionStays = true);

    // The component as a T, or nullptr: by the registered kinds when both are
    // registered (one comparison), by the language's cast otherwise.
    template <class T>
    static T* As(Component* c);

private:
    friend class Engine::World;
    friend class Component;

    std::string _name;
    std::string _tag;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyed = false;
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Transform _transform{*this};
};

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& GetGameObject() const { return *_owner; }
    Transform& GetTransform() const { return _owner->GetTransform(); }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return _enabled && _owner && _owner->ActiveInHierarchy(); }

    // The registered kind name ("LevelController"), or "Component" when the
    // kind was never registered.
    const char* KindName() const;
    const ClassInfo* Class() const { return _class; }

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Engine::World;
    friend class GameObject;

    GameObject* _owner = nullptr;
    const ClassInfo* _class = nullptr;
    const KindChain* _kind = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;
    std::uint32_t _order = 0;  // creation order within the world
    // The frame loop's: the place among the per-frame hooks (the order the
    // component woke in), whether its Update sits out until woken, and
    // whether the loop still holds an entry for it.
    std::uint32_t _wakeOrder = 0;
    bool _updateIdle = false;
    bool _updateListed = false;
};

template <class T>
T* GameObject::As(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (requires { static_cast<T*>(c); }) {
        const KindChain* want = detail::KindChainOf<T>();
        const KindChain* kind = c->_kind;
        if (want && kind) [[likely]]
            return kind->depth >= want->depth && kind->chain[want->depth] == want ? static_cast<T*>(c) : nullptr;
        return dynamic_cast<T*>(c);
    } else {
        return dynamic_cast<T*>(c);
    }
}

// The scenes of the build list and the loaded scene.
namespace Scenes {

int Count();
// Name of a scene of the build list ("Level 1"), or empty for a bad index.
std::string_view Name(int buildIndex);
// Build index of the scene with this name, or -1.
int IndexOf(std::string_view name);
int ActiveIndex();
// Replaces the loaded scene at the end of the current frame. A bad index is
// logged as an error and ignored.
void Load(int buildIndex);

// Root objects of the loaded scene, in order.
const std::vector<GameObject*>& Roots();
// Creates an empty object (active) as a root or under parent.
GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
// Creates a copy of a prefab file ("prefabs/saw.json") or nullptr on error.
GameObject* Instantiate(std::string_view prefabPath, GameObject* parent = nullptr);
// Creates a copy of a scene object that was built from content (written in a
// scene file, or a prefab instance) under parent, or as a root, and activates
// it. The copy is built again from that content: its components have their
// authored values, and references into the original point at the copy's own
// objects, others at the scene's. It takes the original's current name, local
// position, rotation and scale, and active flag. nullptr, with an error
// logged, for an object that was not built from content or that lies inside
// a prefab instance.
GameObject* Instantiate(GameObject& original, GameObject* parent = nullptr);
// Destroys at the end of the frame; OnDisable/OnDestroy run then.
void Destroy(GameObject& object);

// First active object with this tag, or nullptr.
GameObject* FindWithTag(std::string_view tag);
// Object by "Root/Child" path from the scene roots, or nullptr.
GameObject* Find(std::string_view path);

// First active, enabled component of kind T in the loaded scene, depth-first.
template <class T>
T* FindFirstActive() {
    for (GameObject* root : Roots())
        if (T* t = root->GetComponentInChildren<T>(false); t && t->Enabled()) return t;
    std::vector<T*> all;
    for (GameObject* root : Roots()) root->GetComponentsInChildren(all, false);
    for (T* t : all)
        if (t->Enabled()) return t;
    return nullptr;
}
// Every component of kind T in the loaded scene, depth-first, appended.
template <class T>
void FindAll(std::vector<T*>& out, bool includeInactive = false) {
    for (GameObject* root : Roots()) root->GetComponentsInChildren(out, includeInactive);
}

}  // namespace Scenes

}  // namespace Platform
