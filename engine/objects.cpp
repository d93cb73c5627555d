// Transforms, scene objects, liveness slots and the class registry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/world.h"
#include "platform/same_math.h"
#include "platform/registry.h"

namespace Platform {

// ---------------------------------------------------------------- liveness

struct ObjectAccess {
    // Lets AllocateSlot, in another namespace, write the pair that identifies a live object.
    static void Assign(Object& o, std::uint32_t slot, std::uint32_t generation) {
        o._slot = slot;
        o._generation = generation;
    }
};

namespace {
// An object holds a slot number and the generation that slot had when it was handed out. Release
// raises the slot's generation, so a pair copied earlier stops matching even after the slot is
// reused: a pair (5, 1) is stale once slot 5 has moved on to generation 2.
struct SlotTable {
    std::vector<std::uint32_t> generations;  // slot 0, once made, is never alive
    std::vector<std::uint32_t> free;
};
// Constant-initialised: every reference's check reads it without the guard
// a function's static would take, and it outlives every object destroyed
// at exit. Said so only where the library's vector can be made at compile
// time (the browser build's libc++ cannot, and refuses `constinit`); there
// the compiler initialises the table, all zeros, statically all the same.
#if defined(__cpp_lib_constexpr_vector)
constinit
#endif
    SlotTable g_slotTable;
SlotTable& Slots() { return g_slotTable; }
}  // namespace

namespace detail {
constinit LiveSlots g_liveSlots;
}  // namespace detail

namespace {
// The table as references read it, after the generations grew or changed.
void PublishSlots() {
    // Growing the vector can move its storage, so the pointer has to be taken again after each
    // push_back. ReleaseSlot changes a number in place, which readers see through the same
    // pointer.
    detail::g_liveSlots.generations = g_slotTable.generations.data();
    detail::g_liveSlots.count = g_slotTable.generations.size();
}
}  // namespace

bool Object::IsAlive() const { return Platform::IsAlive(_slot, _generation); }

// Gives an empty string for null, for a destroyed object and for kinds that are neither component
// nor scene object. The memory behind a non-null pointer must still be readable, since IsAlive
// reads the object's own slot and generation.
std::string DescribeObject(const Object* object) {
    if (!object || !object->IsAlive()) return {};
    if (auto* c = dynamic_cast<const Component*>(object))
        return std::string("component '") + c->KindName() + "' on object '" + c->GetGameObject().Path() + "'";
    if (auto* o = dynamic_cast<const GameObject*>(object)) return "object '" + o->Path() + "'";
    return {};
}

// Builds the whole message up front, for example "MissingReferenceError: field 'target' of object
// 'Root/Arm' is not assigned". The text is made from _field because the parameter has been moved
// from by then. An owner that is null or dead just drops the "of" part.
MissingReferenceError::MissingReferenceError(std::string field, bool destroyed, const Object* owner)
    : _field(std::move(field)), _destroyed(destroyed) {
    _what = "MissingReferenceError: ";
    _what += _field.empty() ? std::string("a reference") : "field '" + _field + "'";
    std::string where = DescribeObject(owner);
    if (!where.empty()) _what += " of " + where;
    _what += destroyed ? " refers to an object that has been destroyed" : " is not assigned";
}

// ---------------------------------------------------------------- transform

namespace {
Quaternion EulerToQuatOnce(Vector3 deg) {
    Vector3 r = glm::radians(deg);
    // Applied about z, then x, then y (y outermost).
    return Platform::Math::AngleAxis(r.y, Vector3(0, 1, 0)) * Platform::Math::AngleAxis(r.x, Vector3(1, 0, 0)) *
           Platform::Math::AngleAxis(r.z, Vector3(0, 0, 1));
}

// Objects turned by the same angles frame after frame ask for the same
// rotation again and again: the last few asked for are kept, matched bit for
// bit, so the result is the one computed afresh.
Quaternion EulerToQuat(Vector3 deg) {
    struct Kept {
        float deg[3];
        float q[4];  // w, x, y, z
    };
    constexpr int kKept = 4;
    // One set for each thread, so no lock is needed.
    thread_local Kept kept[kKept];
    thread_local int count = 0, next = 0;
    // Comparing bits means 0 and -0 are different keys, while a NaN with the same bits matches
    // itself, which == would not allow.
    float key[3] = {deg.x, deg.y, deg.z};
    for (int i = 0; i < count; ++i)
        if (std::memcmp(kept[i].deg, key, sizeof key) == 0)
            return Quaternion(kept[i].q[0], kept[i].q[1], kept[i].q[2], kept[i].q[3]);
    Quaternion q = EulerToQuatOnce(deg);
    Kept& slot = kept[next];
    std::memcpy(slot.deg, key, sizeof key);
    slot.q[0] = q.w;
    slot.q[1] = q.x;
    slot.q[2] = q.y;
    slot.q[3] = q.z;
    // The slots are used in a ring: the fifth different triple overwrites the first. A hit does
    // not change the order.
    next = (next + 1) % kKept;
    count = std::min(count + 1, kKept);
    return q;
}
Vector3 QuatToEuler(Quaternion q) {
    glm::mat3 m = glm::mat3_cast(q);
    // m = Ry * Rx * Rz; m[2][1] = -sin(x) in column-major (col 2, row 1).
    float sx = -m[2][1];
    // Rounding can push the value slightly past 1, where the arcsine is undefined.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = Platform::Math::Asin(sx);
    float y, z;
    // Near x = ±90 degrees (beyond about 89.2) the y and z turns share one axis and cannot be told
    // apart. The whole turn is then given to y: angles of x = 90, y = 30, z = 10 read back as 90,
    // 20, 0, which is the same rotation.
    if (std::abs(sx) < 0.9999f) {
        y = Platform::Math::Atan2(m[2][0], m[2][2]);
        z = Platform::Math::Atan2(m[0][1], m[1][1]);
    } else {
        y = Platform::Math::Atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    // Negative angles are moved up a full turn, so -30 reads back as 330. Angles that were set
    // therefore need not read back as the same numbers.
    Vector3 d = glm::degrees(Vector3(x, y, z));
    for (int i = 0; i < 3; ++i)
        if (d[i] < 0) d[i] += 360.0f;
    return d;
}
}  // namespace

Vector3 Transform::LocalEulerAngles() const { return QuatToEuler(_localRotation); }
void Transform::SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }

void Transform::MarkDirty() {
    _dirty = true;
    // Every change reaches a clean transform here (a dirty one has only dirty
    // descendants), so a count read after the placement was worked out moves
    // with the next change.
    ++_changes;
    // The epoch kept here puts an object in the log at most once per epoch, however often it
    // moves. Once the log's epoch changes, the next mark enters it again.
    if (_moveLog && _loggedEpoch != _moveLog->epoch) {
        _loggedEpoch = _moveLog->epoch;
        _moveLog->moved.push_back(_owner);
    }
    // Stopping at children already dirty keeps repeated moves cheap. It relies on a clean
    // transform having no dirty ancestor, which Recompute keeps by refreshing the parent first.
    for (GameObject* child : _owner->Children())
        if (Transform& t = child->GetTransform(); !t._dirty) t.MarkDirty();
}

void Transform::Recompute() const {
    // Translation x rotation x scale, written out.
    glm::mat3 r = glm::mat3_cast(_localRotation);
    // Scaling the columns of the rotation applies scale before rotation, and the last column holds
    // the translation.
    glm::mat4 local(glm::vec4(r[0] * _localScale.x, 0), glm::vec4(r[1] * _localScale.y, 0),
                    glm::vec4(r[2] * _localScale.z, 0), glm::vec4(_localPosition, 1));
    if (GameObject* p = _owner->Parent()) {
        const Transform& parent = p->GetTransform();
        // The parent's cached values may be stale, so they are brought up to date before being
        // read; this works its way up to the root.
        parent.Refresh();
        _world = parent._world * local;
        _worldRotation = parent._worldRotation * _localRotation;
        // Scales are multiplied axis by axis without regard to rotation. Under a parent scaled (2,
        // 1, 1), a child turned 90 degrees about z still reports 2 on x, though its own x axis
        // lies along the parent's y.
        _worldScale = parent._worldScale * _localScale;
    } else {
        _world = local;
        _worldRotation = _localRotation;
        _worldScale = _localScale;
    }
    _dirty = false;
}

glm::mat4 Transform::LocalToWorld() const {
    Refresh();
    return _world;
}

Vector3 Transform::Position() const {
    // The parent's matrix is enough here, so this transform's own matrix can stay dirty.
    if (GameObject* p = _owner->Parent()) return p->GetTransform().TransformPoint(_localPosition);
    return _localPosition;
}

// The world position is turned into the parent's space first: under an unrotated, unscaled parent
// at (10, 0, 0), a world position of (12, 0, 0) is stored as (2, 0, 0).
void Transform::SetPosition(Vector3 world) {
    if (GameObject* p = _owner->Parent())
        SetLocalPosition(p->GetTransform().InverseTransformPoint(world));
    else
        SetLocalPosition(world);
}

Quaternion Transform::Rotation() const {
    if (!_dirty) return _worldRotation;
    // Turning an object in world space reads its rotation and moves it again at
    // once: only the rotation is worked out here (the products Recompute makes,
    // in its order), and the matrix waits until something reads it.
    if (GameObject* p = _owner->Parent()) return p->GetTransform().Rotation() * _localRotation;
    return _localRotation;
}

// World rotation is parent times local, so the local one is the parent's inverse times world, in
// that order.
void Transform::SetRotation(Quaternion world) {
    if (GameObject* p = _owner->Parent())
        SetLocalRotation(glm::inverse(p->GetTransform().Rotation()) * world);
    else
        SetLocalRotation(world);
}

Vector3 Transform::LossyScale() const {
    Refresh();
    return _worldScale;
}

Vector3 Transform::Forward() const { return Rotation() * Vector3(0, 0, 1); }
Vector3 Transform::Right() const { return Rotation() * Vector3(1, 0, 0); }
Vector3 Transform::Up() const { return Rotation() * Vector3(0, 1, 0); }

// In Self space the step is rotated but not scaled, so its length stays in world units. For an
// object turned 90 degrees about y, (0, 0, 1) moves it along world +x.
void Transform::Translate(Vector3 delta, Space relativeTo) {
    if (relativeTo == Space::Self) delta = Rotation() * delta;
    SetPosition(Position() + delta);
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = EulerToQuat(eulerDegrees);
    if (relativeTo == Space::Self)
        SetLocalRotation(_localRotation * q);
    else
        SetRotation(q * Rotation());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 dir = worldTarget - Position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // Left-handed look rotation: +z towards the target.
    Vector3 right = glm::cross(worldUp, dir);
    // With worldUp along the line of sight the cross product vanishes and could not be normalized.
    // For a look straight up with worldUp (0, 1, 0), world z stands in and right becomes (-1, 0,
    // 0).
    if (glm::length(right) < 1e-6f) right = glm::cross(Vector3(0, 0, 1), dir);
    right = glm::normalize(right);
    Vector3 up = glm::cross(dir, right);
    // The columns are where the x, y and z axes end up, so (0, 0, 1) maps to dir, matching
    // Forward.
    glm::mat3 m(right, up, dir);
    SetRotation(glm::quat_cast(m));
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Refresh();
    return Vector3(_world * glm::vec4(local, 1));
}

// Needs a matrix that can be inverted, so no zero scale here or on an ancestor. The inverse is
// worked out afresh on each call.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Refresh();
    return Vector3(glm::inverse(_world) * glm::vec4(world, 1));
}

// ---------------------------------------------------------------- objects

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) { Engine::World::Current().SetActive(*this, active); }

// Looks at direct children only; among equal names the first in child order wins.
GameObject* GameObject::FindChild(std::string_view name) const {
    for (GameObject* c : _children)
        if (c->_name == name) return c;
    return nullptr;
}

// Walks down from this object, one name per part. Empty and "." parts are skipped, so an empty
// path gives this object and a leading '/' does not jump to the root. ".." has no special meaning
// and is looked up as a name. A part that is not found gives null.
GameObject* GameObject::FindPath(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty() && at) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") at = at->FindChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

// Starts with the root's own name, whereas FindPath starts with a child's, so the result cannot be
// handed back to the root's FindPath unchanged.
std::string GameObject::Path() const {
    if (!_parent) return _name;
    return _parent->Path() + "/" + _name;
}

// Ownership passes to the world, which attaches the component.
Component* GameObject::AddComponentOwned(std::unique_ptr<Component> component) {
    return Engine::World::Current().AddComponentAtRuntime(*this, std::move(component));
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    Engine::World::Current().SetParent(*this, parent, worldPositionStays);
}

void Component::SetEnabled(bool enabled) { Engine::World::Current().SetEnabled(*this, enabled); }

// A component without a registered class still gets a usable name for messages.
const char* Component::KindName() const { return _class ? _class->name.c_str() : "Component"; }

RoutineHandle Component::StartRoutine(Routine routine) {
    return Engine::World::Current().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) { Engine::World::Current().StopRoutine(handle); }
void Component::StopAllRoutines() { Engine::World::Current().StopRoutinesOf(*this); }

// ---------------------------------------------------------------- registry

namespace {
// classes owns the entries and the other members point into it. Each entry has its own allocation,
// so those pointers hold when the vector grows.
struct Registry {
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<const ClassInfo*> all;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::unordered_map<std::string, ClassInfo*> byName;
};
// Made on first use, so classes can be registered during static initialisation in any order.
Registry& TheRegistry() {
    static Registry r;
    return r;
}
}  // namespace

namespace detail {
// Copies the base's chain and adds this class at its own depth, so an ancestor at depth d sits at
// index d: for C from B from A, the chain is A, B, C. The base must be linked first. With an
// unlinked base, or at kMaxDepth and deeper, the class stays unlinked.
void LinkKind(ClassInfo& info) {
    const ClassInfo* base = info.base;
    if (base && !base->Kind()) return;
    std::uint32_t depth = base ? base->kind.depth + 1 : 0;
    if (depth >= KindChain::kMaxDepth) return;
    if (base) info.kind = base->kind;
    // Has to follow the copy, which brought in the base's depth.
    info.kind.depth = depth;
    info.kind.chain[depth] = &info.kind;
    info.kindLinked = true;
}

const KindChain* FindKindChain(const std::type_info& type) {
    const ClassInfo* info = Platform::FindClass(std::type_index(type));
    return info ? info->Kind() : nullptr;
}

std::size_t RegisteredKindCount() { return TheRegistry().all.size(); }

ClassInfo& NewClass(std::type_index type, std::string name) {
    auto& r = TheRegistry();
    auto info = std::make_unique<ClassInfo>();
    info->type = type;
    info->name = std::move(name);
    ClassInfo* raw = info.get();
    r.classes.push_back(std::move(info));
    r.all.push_back(raw);
    r.byType[type] = raw;
    // A later class with the same name takes over the name lookup, while both stay in all and
    // byType.
    r.byName[raw->name] = raw;
    return *raw;
}
const ClassInfo* FindClass(std::type_index type) { return Platform::FindClass(type); }

const ClassInfo& RegisterClass(const std::type_info& type, std::string_view name, const ClassTraits& traits) {
    // Registering a type again returns the first entry and ignores the new name and traits.
    if (const ClassInfo* known = FindClass(type)) return *known;
    ClassInfo& info = NewClass(type, std::string(name));
    info.isAsset = traits.isAsset;
    info.hasUpdate = traits.hasUpdate;
    info.hasLateUpdate = traits.hasLateUpdate;
    info.createComponent = traits.createComponent;
    info.createAsset = traits.createAsset;
    // Runs before LinkKind, which reads info.base; nothing earlier in this function sets it.
    if (traits.describe) traits.describe(info);
    if (traits.isComponent) {
        info.isInstance = traits.isInstance;
        LinkKind(info);
    }
    return info;
}

// The options get the field's index, since a later push_back can move the fields. The address of
// type is kept, so it must outlive the class entry.
FieldOptions AddField(ClassInfo& info, const char* name, const TypeDesc& type, void* (*address)(void*)) {
    info.fields.push_back({name, &type, address});
    return FieldOptions(info.fields, info.fields.size() - 1);
}

void AddPoint(ClassInfo& info, const char* name, const std::type_info* const* markers, const std::type_info& declared,
              const char* declaredName, const PointOps& ops, void* (*address)(void*)) {
    PointInfo p{name,
                {},
                std::type_index(declared),
                declaredName,
                ops.assignExact,
                ops.assignFromObject,
                ops.assignFromChildren,
                address,
                ops.setFieldName};
    // The marker list ends with a null pointer; a list without markers is just that null.
    for (; *markers; ++markers) p.markers.emplace_back(**markers);
    info.points.push_back(std::move(p));
}

ClassInfo* MutableClass(std::type_index type) {
    auto& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}
}  // namespace detail

const ClassInfo* FindClass(std::type_index type) {
    auto& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const ClassInfo* FindClass(std::string_view name) {
    auto& r = TheRegistry();
    // The map is keyed by std::string, so each lookup by name builds a copy of it.
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const std::vector<const ClassInfo*>& AllClasses() { return TheRegistry().all; }

namespace {
// Held by pointer so that what FindAction returned stays valid as more actions are added.
std::vector<std::unique_ptr<ActionInfo>>& Actions() {
    static std::vector<std::unique_ptr<ActionInfo>> actions;
    return actions;
}
}  // namespace

// The first action under a name wins, even if a later one has another owner.
void detail::AddAction(std::string_view name, const std::type_info& owner, bool (*accepts)(Component*),
                       void (*invoke)(Component*)) {
    for (auto& a : Actions())
        if (a->name == name) return;
    auto info = std::make_unique<ActionInfo>();
    info->name = std::string(name);
    info->owner = std::type_index(owner);
    info->accepts = accepts;
    info->invoke = invoke;
    Actions().push_back(std::move(info));
}

const ActionInfo* FindAction(std::string_view name) {
    for (auto& a : Actions())
        if (a->name == name) return a.get();
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::string_view fieldName) const {
    // Goes from the class towards its bases, so a field hides one of the same name further up.
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& f : c->fields)
            if (fieldName == f.name) return &f;
    return nullptr;
}

// A class counts as deriving from itself; a null other gives false.
bool ClassInfo::DerivesFrom(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}

}  // namespace Platform

namespace Engine {

std::uint32_t AllocateSlot(Platform::Object& o) {
    auto& t = Platform::Slots();
    std::uint32_t slot;
    // A reused slot had its generation raised on release, so its new object differs from the last
    // one there. The table does not grow, so nothing needs publishing.
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        // Index 0 is filled with a placeholder, which makes the first slot handed out 1, with
        // generation 1.
        if (t.generations.empty()) t.generations.push_back(0);
        slot = static_cast<std::uint32_t>(t.generations.size());
        t.generations.push_back(1);
        Platform::PublishSlots();
    }
    Platform::ObjectAccess::Assign(o, slot, t.generations[slot]);
    return slot;
}

void ReleaseSlot(Platform::Object& o) {
    auto& t = Platform::Slots();
    std::uint32_t slot = o.Slot();
    // Ignores an object without a slot and one already released. Without the generation check, a
    // second release would put the slot on the free list twice and two objects could share it.
    if (slot == 0 || slot >= t.generations.size() || t.generations[slot] != o.Generation()) return;
    // The object keeps its old generation, which is what makes it stop matching its slot.
    ++t.generations[slot];
    t.free.push_back(slot);
}

}  // namespace Engine
