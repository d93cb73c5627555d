// The frame loop, object lifetime and frame routines. The frame order is
// written down in world.h.
#include "engine/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/camera_rigs.h"
#include "engine/physics.h"
#include "engine/render_list.h"
#include "platform/physics.h"
#include "engine/tweens.h"
#include "engine/ui_events.h"
#include "platform/log.h"
#include "platform/trace.h"

namespace Engine {

// Objects and components each get a slot when they are created or attached, and give it back just
// before their memory is freed.
std::uint32_t AllocateSlot(Platform::Object& o);
void ReleaseSlot(Platform::Object& o);

using Platform::Component;
using Platform::GameObject;

// One started coroutine. A finished or stopped entry is marked dead and stays in place until
// Compact, so the indices held by StepRoutines and Advance remain valid meanwhile.
struct World::RoutineSlot {
    std::uint32_t id;
    Component* owner;
    Platform::Routine::Handle handle;
    Platform::RoutineWait wait;
    // Meaningful for a wait in seconds only, as a point in scaled time.
    double resumeAt;
    long notBeforeFrame;
    bool dead;
    // Set while the coroutine is executing. Its frame must not be destroyed then, so whoever stops
    // it just marks it dead and Advance destroys it once control returns.
    bool running;
};

namespace {
// The world created last. Each world remembers the one before it and puts it back when it goes.
World* g_current = nullptr;

// Scaled time is summed from float frame times; this keeps a delay of exactly
// N frames from missing its frame by a rounding error.
constexpr double kWaitEpsilon = 1e-6;

bool CarriesVolumes(const GameObject& object) {
    for (const auto& c : object.Components())
        if (GameObject::As<Platform::Collider>(c.get())) return true;
    return false;
}

bool CarriesVolumesBelow(const GameObject& object) {
    if (CarriesVolumes(object)) return true;
    for (const GameObject* child : object.Children())
        if (CarriesVolumesBelow(*child)) return true;
    return false;
}

// Switches noted between two contact steps; more of them (a scene's load,
// a large part of it shown at once) are cheaper to list again.
constexpr std::size_t kMaxVolumeSwitches = 64;

// Tells references which field and component they belong to, from the component's own class up
// through its bases. Arrays are named element by element, as filled at the time of the call, which
// is just before Awake.
void NameReferences(Component& c) {
    for (const Platform::ClassInfo* cls = c.Class(); cls; cls = cls->base) {
        for (const auto& f : cls->fields) {
            void* addr = f.address(&c);
            const Platform::TypeDesc* t = f.type;
            if (t->setFieldName) t->setFieldName(addr, f.name, &c);
            if (t->kind == Platform::FieldKind::Array && t->element->setFieldName) {
                for (std::size_t i = 0, n = t->size(addr); i < n; ++i)
                    t->element->setFieldName(t->at(addr, i), f.name, &c);
            }
        }
        for (const auto& p : cls->points) p.setFieldName(p.address(&c), p.name, &c);
    }
}
}  // namespace

World::World() {
    _previous = g_current;
    g_current = this;
    _physics = std::make_unique<Physics>(*this);
    _tweens = std::make_unique<Tweens>(*this);
    _uiEvents = std::make_unique<UiEvents>(*this);
    _cameraRigs = std::make_unique<CameraRigs>();
    _render = std::make_unique<RenderRegistry>();
    AddService(_physics.get());
    AddService(_tweens.get());
    AddService(_uiEvents.get());
    AddService(_cameraRigs.get());
    _volumeSwitches.reserve(kMaxVolumeSwitches);
    // Wakes come a few at a time; a warm frame then does not grow the list.
    _woken.reserve(64);
}

World::~World() {
    // Must come before the previous world is restored: hooks run by the unloading, such as
    // MixingCamera::OnDisable, look up World::Current() and need to find this one.
    Shutdown();
    if (g_current == this) g_current = _previous;
}

World& World::Current() {
    // There is no null result to test for; code that may run without a world asks Exists first.
    if (!g_current) {
        std::fputs("engine: no world exists\n", stderr);
        std::abort();
    }
    return *g_current;
}

bool World::Exists() { return g_current != nullptr; }

void World::RemoveService(FrameService* service) {
    _services.erase(std::remove(_services.begin(), _services.end(), service), _services.end());
}

// ---------------------------------------------------------------- frames

Platform::GameObject* ContentSource::BuildCopy(const Platform::GameObject& original, Platform::GameObject*) {
    Platform::Log::Error("Instantiate: cannot copy \"" + original.Path() + "\": this content cannot copy objects");
    return nullptr;
}

void World::RequestLoad(int buildIndex) {
    std::size_t scenes = _content ? _content->BuildList().size() : 0;
    std::size_t samples = _content ? _content->SampleList().size() : 0;
    // Samples are numbered on from the scenes: with 3 scenes and 2 samples, index 3 is the first
    // sample and 5 is refused. Without content nothing passes, which is why ApplyLoad can use
    // _content unchecked.
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= scenes + samples) {
        Platform::Log::Error("Scene with build index " + std::to_string(buildIndex) +
                             " cannot be loaded: the build list has " + std::to_string(scenes) + " scenes" +
                             (samples ? " and " + std::to_string(samples) + " samples after them" : std::string()));
        return;
    }
    // Just recorded; the scene changes at the start of the next frame, when no hook is running. A
    // later request replaces an earlier one.
    _pendingLoad = buildIndex;
}

void World::SetInput(const InputEvents& events) { _input = events; }

void World::RunFrame(float unscaledDt) {
    ++_frame;
    _unscaledDt = unscaledDt;
    _dt = DeltaTime();
    _unscaledTime += unscaledDt;
    _scaledTime += _dt;

    // 1. Scene load.
    if (_pendingLoad >= 0) ApplyLoad();

    // 2. First-frame hooks, in the order components became active.
    if (!_startQueue.empty()) {
        std::size_t n = _startQueue.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = _startQueue[i];
            if (!c || c->_started || !c->IsActiveAndEnabled()) continue;
            c->_started = true;
            Invoke(*c, &Component::Start, "Start");
        }
        _startQueue.erase(_startQueue.begin(), _startQueue.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // 3. Trigger contacts, then button presses.
    for (FrameService* s : _services) s->Contacts();
    for (FrameService* s : _services) s->PointerEvents();

    // 4. Per-frame hooks, routines, tweens.
    RunUpdates();
    StepRoutines();
    for (FrameService* s : _services) s->AfterRoutines(_dt);

    // 5. After all updates.
    for (std::size_t i = 0, n = _lateUpdaters.size(); i < n; ++i) {
        Component* c = _lateUpdaters[i];
        if (c && c->_started && c->IsActiveAndEnabled()) {
            try {
                c->LateUpdate();
            } catch (...) {
                LogEscaped(std::current_exception(), c, "LateUpdate");
            }
        }
    }
    for (FrameService* s : _services) s->AfterLateUpdate(DeltaTime());

    // 6. Deferred destruction; rendering and input belong to the backend.
    Compact();
}

void World::RunUpdates() {
    // Components that woke during the calls come after all of these.
    _updateEnd = _nextWakeOrder;
    _updateReached = 0;
    for (std::size_t i = 0, n = _updaters.size();;) {
        Component* c = nullptr;
        if (!_woken.empty()) c = NextWoken(i < n ? _updaters[i].order : _updateEnd);
        if (!c) {
            if (i >= n) break;
            const Listed& entry = _updaters[i++];
            _updateReached = entry.order;
            c = entry.component;
            if (!c || c->_updateIdle) continue;
        }
        // Called here rather than through Invoke: the guard costs nothing
        // until something escapes, and the call is a plain virtual one.
        if (c->_started && c->IsActiveAndEnabled()) {
            try {
                c->Update();
            } catch (...) {
                LogEscaped(std::current_exception(), c, "Update");
            }
        }
    }
    _updateEnd = 0;
}

Component* World::NextWoken(std::uint32_t before) {
    // The first woken component past the calls' place, if it comes before
    // the next listed one: it runs now, in its own place.
    auto it = std::upper_bound(_woken.begin(), _woken.end(), _updateReached,
                               [](std::uint32_t order, const Listed& e) { return order < e.order; });
    for (; it != _woken.end() && it->order < before; ++it) {
        _updateReached = it->order;
        Component* c = it->component;
        if (c && !c->_updateIdle) return c;
    }
    return nullptr;
}

void World::IdleUpdate(Component& c) {
    if (c._updateIdle) return;
    c._updateIdle = true;
    _updatesIdled = true;
}

void World::WakeUpdate(Component& c) {
    if (!c._updateIdle) return;
    c._updateIdle = false;
    if (c._updateListed) return;  // its entry has not left yet
    c._updateListed = true;
    Listed entry{&c, c._wakeOrder};
    auto at = std::upper_bound(_woken.begin(), _woken.end(), entry.order,
                               [](std::uint32_t order, const Listed& e) { return order < e.order; });
    _woken.insert(at, entry);
}

void World::WakeIdle(Component& c) {
    if (c._updateIdle) Current().WakeUpdate(c);
}

// At the end of the frame: idle components leave the list, woken ones
// rejoin it in their places.
void World::MergeWoken() {
    auto leaves = [](const Listed& e) {
        if (!e.component) return true;
        if (!e.component->_updateIdle) return false;
        e.component->_updateListed = false;
        return true;
    };
    _updaters.erase(std::remove_if(_updaters.begin(), _updaters.end(), leaves), _updaters.end());
    for (const Listed& w : _woken) {
        if (leaves(w)) continue;
        auto at = std::upper_bound(_updaters.begin(), _updaters.end(), w.order,
                                   [](std::uint32_t order, const Listed& e) { return order < e.order; });
        _updaters.insert(at, w);
    }
    _woken.clear();
    _updatesIdled = false;
}

// ---------------------------------------------------------------- volumes

// The object was activated or deactivated: its own volumes switch with it.
void World::NoteVolumes(const GameObject& object) {
    if (CarriesVolumes(object)) NoteSwitched(object);
}

void World::NoteSwitched(const GameObject& object) {
    ++_volumes;
    if (_volumeSwitches.size() < kMaxVolumeSwitches)
        _volumeSwitches.push_back({&object, object.Slot(), object.Generation()});
    else
        ++_volumeLayout;
}

// The object or its descendants are destroyed or take another place in the
// hierarchy: their volumes must be listed again.
void World::NoteVolumesBelow(const GameObject& object) {
    if (CarriesVolumesBelow(object)) NoteLayout();
}

void World::NoteLayout() {
    ++_volumes;
    ++_volumeLayout;
}

void World::Shutdown() {
    // Drops a load that was requested but not yet carried out, so a later frame does not bring a
    // scene back.
    _pendingLoad = -1;
    UnloadScene();
    _activeScene = -1;
}

// ---------------------------------------------------------------- hooks

void World::Invoke(Component& component, void (Component::*hook)(), const char* hookName) {
    // An exception ends just this hook; it is logged and the frame goes on with the next
    // component.
    try {
        (component.*hook)();
    } catch (...) {
        LogEscaped(std::current_exception(), &component, hookName);
    }
}

void World::LogEscaped(std::exception_ptr error, const Component* component, const char* where) {
    std::string context;
    // The path needs a living component with its object, so without one the message goes out with
    // no context.
    if (component && component->IsAlive())
        context = std::string(" (in ") + where + " of " + component->KindName() + " on '" +
                  component->GetGameObject().Path() + "')";
    try {
        // Rethrown to sort it by type. MissingReferenceError is caught ahead of the general case
        // and logged without the "Exception:" prefix.
        std::rethrow_exception(error);
    } catch (const Platform::MissingReferenceError& e) {
        Platform::Log::Error(e.what() + context);
    } catch (const std::exception& e) {
        Platform::Log::Error(std::string("Exception: ") + e.what() + context);
    } catch (...) {
        Platform::Log::Error("Unknown exception" + context);
    }
}

// ---------------------------------------------------------------- building

GameObject& World::NewObject(std::string name, GameObject* parent, bool activeSelf) {
    ++_structure;
    ++_hierarchy;
    auto object = std::make_unique<GameObject>(std::move(name));
    AllocateSlot(*object);
    object->_activeSelf = activeSelf;
    object->_activeInHierarchy = false;
    GameObject* raw = object.get();
    if (parent) {
        raw->_parent = parent;
        parent->_children.push_back(raw);
    } else {
        _roots.push_back(raw);
    }
    _objects.push_back(std::move(object));
    return *raw;
}

Component& World::AttachComponent(GameObject& object, std::unique_ptr<Component> component,
                                  const Platform::ClassInfo* cls) {
    ++_structure;
    ++_hierarchy;
    Component* c = component.get();
    c->_owner = &object;
    c->_class = cls ? cls : Platform::FindClass(std::type_index(typeid(*c)));
    c->_kind = c->_class ? c->_class->Kind() : nullptr;
    c->_order = _nextOrder++;
    AllocateSlot(*c);
    if (GameObject::As<Platform::Collider>(c)) NoteLayout();
    object._components.push_back(std::move(component));
    return *c;
}

void World::Activate(GameObject& root) {
    ++_structure;
    bool parentActive = root._parent ? root._parent->_activeInHierarchy : true;
    // Mark the whole subtree first, so that a creation hook looking for an
    // active object (the container) finds one that has not woken yet.
    MarkActive(root, parentActive);
    WakeTree(root);
}

void World::MarkActive(GameObject& object, bool parentActive) {
    bool now = parentActive && object._activeSelf && !object._destroyed;
    if (now != object._activeInHierarchy) NoteVolumes(object);
    object._activeInHierarchy = now;
    for (GameObject* child : object._children) MarkActive(*child, object._activeInHierarchy);
}

// Runs an object's own components before its children, walking by index because hooks may add to
// either list.
void World::WakeTree(GameObject& object) {
    if (!object._activeInHierarchy) return;
    for (std::size_t i = 0; i < object._components.size(); ++i) {
        if (!object._activeInHierarchy) return;  // a hook deactivated the object
        WakeComponent(*object._components[i]);
    }
    for (std::size_t i = 0; i < object._children.size(); ++i) WakeTree(*object._children[i]);
}

void World::WakeComponent(Component& c) {
    if (!c._awoken) {
        c._awoken = true;
        // Per-frame hooks follow the order in which components woke, and only
        // classes that override them are walked.
        c._wakeOrder = _nextWakeOrder++;
        if (!c._class || c._class->hasUpdate) {
            _updaters.push_back({&c, c._wakeOrder});
            c._updateListed = true;
        }
        if (!c._class || c._class->hasLateUpdate) _lateUpdaters.push_back(&c);
        NameReferences(c);
        Invoke(c, &Component::Awake, "Awake");
    }
    if (!c.IsAlive() || !c._owner->_activeInHierarchy) return;
    if (c._enabled && !c._enabledCalled) {
        c._enabledCalled = true;
        Invoke(c, &Component::OnEnable, "OnEnable");
        if (!c._started) _startQueue.push_back(&c);
    }
}

void World::RefreshActive(GameObject& object, bool parentActive) {
    bool now = parentActive && object._activeSelf && !object._destroyed;
    if (now == object._activeInHierarchy) return;
    object._activeInHierarchy = now;
    ++_structure;
    NoteVolumes(object);
    if (now) {
        // Hooks may add components or children; walk by index.
        for (std::size_t i = 0; i < object._components.size(); ++i) {
            if (!object._activeInHierarchy) return;  // a hook deactivated the object
            WakeComponent(*object._components[i]);
        }
        for (std::size_t i = 0; i < object._children.size(); ++i) RefreshActive(*object._children[i], true);
    } else {
        DeactivateHooks(object);
        for (std::size_t i = 0; i < object._children.size(); ++i) RefreshActive(*object._children[i], false);
    }
}

void World::DeactivateHooks(GameObject& object) {
    for (std::size_t i = 0; i < object._components.size(); ++i) {
        Component* c = object._components[i].get();
        // Deactivating an object ends its routines for good; activating it again does not resume
        // them.
        StopRoutinesOf(*c);
        if (c->_enabledCalled) {
            c->_enabledCalled = false;
            Invoke(*c, &Component::OnDisable, "OnDisable");
        }
    }
}

void World::SetActive(GameObject& object, bool active) {
    if (object._activeSelf == active) return;
    object._activeSelf = active;
    // Under an inactive parent just the object's own flag changes, and it takes effect once the
    // parent becomes active.
    bool parentActive = object._parent ? object._parent->_activeInHierarchy : true;
    RefreshActive(object, parentActive);
}

void World::SetEnabled(Component& c, bool enabled) {
    if (c._enabled == enabled) return;
    c._enabled = enabled;
    ++_structure;
    if (GameObject::As<Platform::Collider>(&c)) NoteSwitched(*c._owner);
    if (!c._owner->_activeInHierarchy) return;
    if (enabled && !c._enabledCalled) {
        c._enabledCalled = true;
        Invoke(c, &Component::OnEnable, "OnEnable");
        if (!c._started) _startQueue.push_back(&c);
    } else if (!enabled && c._enabledCalled) {
        c._enabledCalled = false;
        Invoke(c, &Component::OnDisable, "OnDisable");
    }
}

Component* World::AddComponentAtRuntime(GameObject& object, std::unique_ptr<Component> component) {
    Component& c = AttachComponent(object, std::move(component), nullptr);
    // On an active object Awake and OnEnable have run by the time the caller gets the component;
    // Start waits for its turn in the queue.
    if (object._activeInHierarchy) WakeComponent(c);
    return &c;
}

void World::SetParent(GameObject& object, GameObject* parent, bool worldPositionStays) {
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == &object) return;  // would make a cycle
    ++_structure;
    ++_hierarchy;
    // The volumes below it take another place in the hierarchy's order.
    NoteVolumesBelow(object);
    Platform::Vector3 pos = object._transform.Position();
    Platform::Quaternion rot = object._transform.Rotation();
    Detach(object);
    object._parent = parent;
    if (parent)
        parent->_children.push_back(&object);
    else
        _roots.push_back(&object);
    // Placed under another parent: its world placement and its descendants' change.
    object._transform.MarkDirty();
    if (worldPositionStays) {
        object._transform.SetPosition(pos);
        object._transform.SetRotation(rot);
    }
    RefreshActive(object, parent ? parent->_activeInHierarchy : true);
}

// Leaves the object in neither the roots nor a child list; the caller must insert it again or
// delete it.
void World::Detach(GameObject& object) {
    auto& list = object._parent ? object._parent->_children : _roots;
    list.erase(std::remove(list.begin(), list.end(), &object), list.end());
    object._parent = nullptr;
}

// ---------------------------------------------------------------- destruction

bool World::DestroyRequested(const GameObject& object) const {
    // Destroy marks just the object it is given, so a descendant learns of its fate from its
    // ancestors.
    for (const GameObject* o = &object; o; o = o->_parent)
        if (o->_destroyed) return true;
    return false;
}

void World::Destroy(GameObject& object) {
    if (object._destroyed) return;
    object._destroyed = true;
    ++_structure;
    NoteVolumesBelow(object);
    _toDestroy.push_back(&object);
}

void World::DestroyNow(GameObject& object) {
    ++_structure;
    ++_hierarchy;
    RefreshActive(object, false);
    // Children first, so a parent outlives what hangs below it.
    while (!object._children.empty()) DestroyNow(*object._children.back());
    for (auto& c : object._components)
        if (c->_awoken) {
            c->_awoken = false;
            Invoke(*c, &Component::OnDestroy, "OnDestroy");
        }
    for (FrameService* s : _services) s->ObjectDestroyed(object);
    Detach(object);
    for (auto& c : object._components) {
        StopRoutinesOf(*c);
        if (c->_updateListed) {
            for (Listed& e : _updaters)
                if (e.component == c.get()) e.component = nullptr;
            for (Listed& e : _woken)
                if (e.component == c.get()) e.component = nullptr;
        }
        std::replace(_lateUpdaters.begin(), _lateUpdaters.end(), c.get(), static_cast<Component*>(nullptr));
        std::replace(_startQueue.begin(), _startQueue.end(), c.get(), static_cast<Component*>(nullptr));
        ReleaseSlot(*c);
        _componentsDirty = true;
    }
    ReleaseSlot(object);
    auto it = std::find_if(_objects.begin(), _objects.end(), [&](const auto& p) { return p.get() == &object; });
    if (it != _objects.end()) {
        std::unique_ptr<GameObject> doomed = std::move(*it);
        _objects.erase(it);
    }
}

void World::Compact() {
    if (!_toDestroy.empty()) {
        std::vector<GameObject*> doomed;
        doomed.swap(_toDestroy);
        for (GameObject* o : doomed) {
            bool stillThere =
                std::any_of(_objects.begin(), _objects.end(), [&](const auto& p) { return p.get() == o; });
            if (stillThere) DestroyNow(*o);
        }
    }
    if (_componentsDirty || _updatesIdled || !_woken.empty()) MergeWoken();
    if (_componentsDirty) {
        _lateUpdaters.erase(std::remove(_lateUpdaters.begin(), _lateUpdaters.end(), nullptr), _lateUpdaters.end());
        _componentsDirty = false;
    }
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](const RoutineSlot& s) { return s.dead; }),
                    _routines.end());
}

void World::ApplyLoad() {
    ++_structure;
    ++_hierarchy;
    NoteLayout();
    int index = _pendingLoad;
    _pendingLoad = -1;
    UnloadScene();
    _activeScene = index;
    const auto& scenes = _content->BuildList();
    auto at = static_cast<std::size_t>(index);
    const std::string& name = at < scenes.size() ? scenes[at].name : _content->SampleList()[at - scenes.size()].name;
    Platform::Trace::Emit("scene", [&](Platform::Trace::Writer& w) {
        w.Field("index", index);
        w.Field("name", name);
    });
    // The loader counts and logs each of its errors.
    _content->BuildScene(index);
    std::vector<GameObject*> roots = _roots;
    for (GameObject* root : roots) MarkActive(*root, true);
    for (GameObject* root : roots)
        if (root->IsAlive()) WakeTree(*root);
}

void World::UnloadScene() {
    ++_structure;
    ++_hierarchy;
    NoteLayout();
    // A hold belongs to the panel of the scene that asked for it.
    _held = false;
    // Every entry goes: emptied first, a long scene's unload is not quadratic.
    _render->Clear();
    std::vector<GameObject*> roots = _roots;
    for (GameObject* root : roots) RefreshActive(*root, false);
    for (auto& o : _objects) {
        o->_destroyed = true;
        for (auto& c : o->_components)
            if (c->_awoken) {
                c->_awoken = false;
                Invoke(*c, &Component::OnDestroy, "OnDestroy");
            }
    }
    for (auto& s : _routines) {
        if (!s.dead && s.handle && !s.running) s.handle.destroy();
        s.dead = true;
    }
    _routines.clear();
    for (FrameService* s : _services) s->SceneUnloaded();
    for (auto& o : _objects) {
        for (auto& c : o->_components) ReleaseSlot(*c);
        ReleaseSlot(*o);
    }
    _roots.clear();
    _updaters.clear();
    _woken.clear();
    _updatesIdled = false;
    _lateUpdaters.clear();
    _startQueue.clear();
    _toDestroy.clear();
    _objects.clear();
}

// ---------------------------------------------------------------- routines

Platform::RoutineHandle World::StartRoutine(Component& owner, Platform::Routine routine) {
    Platform::Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.IsAlive() || !owner.GetGameObject().ActiveInHierarchy()) {
        Platform::Log::Error(std::string("Routine could not be started: ") + owner.KindName() + " on '" +
                             (owner.IsAlive() ? owner.GetGameObject().Path() : std::string("?")) + "' is not active");
        h.destroy();
        return {};
    }
    std::uint32_t id = _nextRoutineId++;
    if (_nextRoutineId == 0) _nextRoutineId = 1;
    _routines.push_back({id, &owner, h, Platform::RoutineWait::None, 0.0, 0, false, false});
    Advance(_routines.size() - 1);
    return {id};
}

void World::Advance(std::size_t i) {
    // Copied out because the resumed code may start routines of its own, and growing the vector
    // would leave a reference into it dangling.
    Platform::Routine::Handle h = _routines[i].handle;
    Component* owner = _routines[i].owner;
    h.promise().wait = Platform::RoutineWait::None;
    _routines[i].running = true;
    h.resume();
    RoutineSlot& s = _routines[i];  // the vector may have grown during resume
    s.running = false;
    if (h.promise().error) {
        LogEscaped(h.promise().error, owner, "a routine");
        s.dead = true;
    }
    // Also catches a routine that was stopped while it ran, by itself or by its object being
    // deactivated: its frame is destroyed here, now that it is no longer executing.
    if (s.dead || h.done()) {
        h.destroy();
        s.handle = {};
        s.dead = true;
        return;
    }
    s.wait = h.promise().wait;
    // Allows one step per frame at most, even for a wait of zero seconds.
    s.notBeforeFrame = _frame + 1;
    // A wait of 0.5 begun at scaled time 2.0 resumes on the first frame that reaches 2.5, less the
    // small tolerance. While the time scale is 0 it does not come due.
    s.resumeAt = s.wait == Platform::RoutineWait::Seconds ? _scaledTime + h.promise().seconds : 0.0;
}

void World::StepRoutines() {
    // Routines started during this pass lie beyond n; they have already taken their first step in
    // StartRoutine.
    for (std::size_t i = 0, n = _routines.size(); i < n; ++i) {
        const RoutineSlot& s = _routines[i];
        if (s.dead || _frame < s.notBeforeFrame) continue;
        if (s.wait == Platform::RoutineWait::Seconds && _scaledTime + kWaitEpsilon < s.resumeAt) continue;
        Advance(i);
    }
}

void World::StopRoutine(Platform::RoutineHandle handle) {
    if (!handle) return;
    for (auto& s : _routines) {
        if (s.id != handle.id || s.dead) continue;
        s.dead = true;
        // A routine may stop itself; then its frame is left for Advance to destroy after the
        // resume returns.
        if (!s.running) {
            s.handle.destroy();
            s.handle = {};
        }
        return;
    }
}

void World::StopRoutinesOf(const Component& owner) {
    for (auto& s : _routines) {
        if (s.owner != &owner || s.dead) continue;
        s.dead = true;
        if (!s.running) {
            s.handle.destroy();
            s.handle = {};
        }
    }
}

std::size_t World::PendingRoutineCount() const {
    // Dead entries that Compact has not removed yet are left out.
    return static_cast<std::size_t>(
        std::count_if(_routines.begin(), _routines.end(), [](const RoutineSlot& s) { return !s.dead; }));
}

}  // namespace Engine
