// The platform's free functions, answered by the current world.
#include <array>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/world.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace {
// Looks the world up on each call instead of keeping a reference, so every function here follows
// whichever world is current at that moment.
Engine::World& W() { return Engine::World::Current(); }
// Gives an index within 0 to Count - 1 whatever value was cast to Key. Values outside that range
// all share slot 0.
int KeyIndex(Platform::Key k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < static_cast<int>(Platform::Key::Count) ? i : 0;
}
}  // namespace

namespace Platform {

namespace Time {
float DeltaTime() { return W().DeltaTime(); }
float UnscaledDeltaTime() { return W().UnscaledDeltaTime(); }
// A constant that does not consult the world: 50 steps to a second, whatever SetTimeScale was
// given.
float FixedDeltaTime() { return 0.02f; }
double TimeSinceStart() { return W().ScaledTime(); }
double UnscaledTime() { return W().UnscaledTime(); }
long FrameCount() { return W().FrameCount(); }
float TimeScale() { return W().TimeScale(); }
void SetTimeScale(float scale) { W().SetTimeScale(scale); }
bool Held() { return W().Held(); }
void SetHeld(bool held) { W().SetHeld(held); }
int TargetFrameRate() { return W().TargetFrameRate(); }
void SetTargetFrameRate(int fps) { W().SetTargetFrameRate(fps); }
ShadowQuality Shadows() { return W().Shadows(); }
void SetShadows(ShadowQuality quality) { W().SetShadows(quality); }
}  // namespace Time

namespace Input {
bool PointerDown() { return W().Input().pointerWentDown; }
bool PointerHeld() { return W().Input().pointerHeld; }
bool PointerUp() { return W().Input().pointerWentUp; }
Vector2 PointerPosition() { return W().Input().pointer; }
int ScreenWidth() { return W().ScreenWidth(); }
int ScreenHeight() { return W().ScreenHeight(); }
// None is refused before the lookup, so it never reads as held, whatever its slot contains.
// KeyDown and KeyUp do the same.
bool KeyHeld(Key key) { return key != Key::None && W().Input().keys[KeyIndex(key)]; }
bool KeyDown(Key key) { return key != Key::None && W().Input().keysWentDown[KeyIndex(key)]; }
bool KeyUp(Key key) { return key != Key::None && W().Input().keysWentUp[KeyIndex(key)]; }
// A held pointer counts as a key. The scan starts at 1 because slot 0 is where KeyIndex sends
// out-of-range values.
bool AnyKeyHeld() {
    const auto& in = W().Input();
    if (in.pointerHeld) return true;
    for (int i = 1; i < static_cast<int>(Key::Count); ++i)
        if (in.keys[i]) return true;
    return false;
}
}  // namespace Input

namespace Scenes {
// Zero without content, which lets Name and IndexOf return their "not found" results without
// touching a null Content.
int Count() { return W().Content() ? static_cast<int>(W().Content()->BuildList().size()) : 0; }
std::string_view Name(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= Count()) return {};
    return W().Content()->BuildList()[static_cast<std::size_t>(buildIndex)].name;
}
// With duplicate names the lowest build index wins.
int IndexOf(std::string_view name) {
    for (int i = 0; i < Count(); ++i)
        if (Name(i) == name) return i;
    return -1;
}
int ActiveIndex() { return W().ActiveSceneIndex(); }
void Load(int buildIndex) {
    // The samples after the build list are the runner's, not the game's.
    if (buildIndex >= Count()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " cannot be loaded: the build list has " +
                   std::to_string(Count()) + " scenes");
        return;
    }
    W().RequestLoad(buildIndex);
}
const std::vector<GameObject*>& Roots() { return W().Roots(); }
// Activate has already run when the caller gets the object, so whatever the caller adds or changes
// comes after activation.
GameObject& CreateObject(std::string name, GameObject* parent) {
    GameObject& o = W().NewObject(std::move(name), parent, true);
    W().Activate(o);
    return o;
}
GameObject* Instantiate(std::string_view prefabPath, GameObject* parent) {
    if (!W().Content()) {
        Log::Error("Instantiate: no content is loaded");
        return nullptr;
    }
    GameObject* root = W().Content()->BuildPrefab(prefabPath, parent);
    if (root) W().Activate(*root);
    return root;
}
// BuildCopy makes the hierarchy, then the root's present name, local transform and active flag are
// laid over it. The children stay as BuildCopy made them.
GameObject* Instantiate(GameObject& original, GameObject* parent) {
    if (!W().Content()) {
        Log::Error("Instantiate: no content is loaded to copy \"" + original.Path() + "\" from");
        return nullptr;
    }
    GameObject* copy = W().Content()->BuildCopy(original, parent);
    if (!copy) return nullptr;
    // The copy is of the object as it is now, not as it was written.
    copy->SetName(original.Name());
    Transform& from = original.GetTransform();
    Transform& to = copy->GetTransform();
    // Local values are copied, so the copy keeps its offset from the new parent, not its place in
    // the world: local (1, 0, 0) under an unrotated, unscaled parent at (5, 0, 0) lands at (6, 0,
    // 0).
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    // Not yet awake, so deactivating runs no hooks; activating waits for
    // Activate, which wakes the copy as a newly activated object.
    bool active = original.ActiveSelf();
    if (!active) copy->SetActive(false);
    W().Activate(*copy);
    // Covers an original that is active now but whose copy was built inactive.
    if (active && !copy->ActiveSelf()) copy->SetActive(true);
    return copy;
}
void Destroy(GameObject& object) { W().Destroy(object); }
// Depth first, in root order, a parent before its children. An inactive object ends the search of
// its whole subtree, even if something below it carries the tag.
GameObject* FindWithTag(std::string_view tag) {
    struct Walk {
        static GameObject* In(GameObject* o, std::string_view tag) {
            if (!o->ActiveInHierarchy()) return nullptr;
            if (o->CompareTag(tag)) return o;
            for (GameObject* c : o->Children())
                if (GameObject* f = In(c, tag)) return f;
            return nullptr;
        }
    };
    for (GameObject* root : Roots())
        if (GameObject* f = Walk::In(root, tag)) return f;
    return nullptr;
}
GameObject* Find(std::string_view path) {
    std::size_t slash = path.find('/');
    // "A/B/C" is split into root name "A" and "B/C" for FindPath. Without a slash, substr takes
    // the whole path as the root name.
    std::string_view first = path.substr(0, slash);
    for (GameObject* root : Roots()) {
        if (root->Name() != first) continue;
        if (slash == std::string_view::npos) return root;
        // Roots may share a name, so a miss below one of them moves on to the next instead of
        // ending the search.
        if (GameObject* f = root->FindPath(path.substr(slash + 1))) return f;
    }
    return nullptr;
}
}  // namespace Scenes

namespace Resources {
Asset* LoadAsset(std::string_view name) {
    if (!W().Content()) {
        Log::Error(std::string("Resources: no content is loaded to find \"") + std::string(name) + "\"");
        return nullptr;
    }
    return W().Content()->LoadAsset(name);
}
}  // namespace Resources

// ---------------------------------------------------------------- particles

void ParticleSystem::Awake() {
    // Starts this system alone; a child system goes by its own playOnAwake in its own Awake.
    if (playOnAwake) Play(false);
}

void ParticleSystem::Update() {
    if (_playing) {
        _playedFor += Time::DeltaTime();
        // The frame's time is added first, so a system stops on the first update that reaches
        // duration: with duration 1 and frames of 0.4, on the third, at 1.2.
        if (!loop && _playedFor >= duration) _playing = false;
    }
    // A system that does not play has nothing to do until Play: the
    // thousands of still emitters of a long scene cost no call a frame.
    if (!_playing) Engine::World::Current().IdleUpdate(*this);
}

void ParticleSystem::Play(bool withChildren) {
    if (!withChildren) {
        _playing = true;
        // Playing a system that already plays restarts its clock.
        _playedFor = 0;
        // Counterpart of IdleUpdate in Update: without it a system reported idle might not be
        // updated again.
        Engine::World::WakeIdle(*this);
        return;
    }
    // Static scratch: Play runs on the main thread only and must not allocate per call.
    static std::vector<ParticleSystem*> systems;
    systems.clear();
    GetGameObject().GetComponentsInChildren(systems, true);
    // Play(false) returns before it reaches the static vector, so these calls do not disturb the
    // list being walked.
    for (ParticleSystem* p : systems) p->Play(false);
}

void ParticleSystem::Stop(bool withChildren) {
    if (!withChildren) {
        // Only the flag changes; the next Update finds it cleared and reports the system idle.
        // _playedFor keeps its value until Play resets it.
        _playing = false;
        return;
    }
    static std::vector<ParticleSystem*> systems;
    systems.clear();
    GetGameObject().GetComponentsInChildren(systems, true);
    for (ParticleSystem* p : systems) p->_playing = false;
}

// ---------------------------------------------------------------- routine frames

namespace {
// Size-classed free lists: routine frames are recycled instead of returned to
// the heap. Main thread only, like everything that starts routines.
constexpr std::size_t kClass = 64;
// Classes are indexed by size in units of kClass, so the largest recycled block is 15 * 64 = 960
// bytes.
constexpr std::size_t kClasses = 16;
// One singly linked list per class, with null meaning empty. A free block stores the pointer to
// the next one in its own first bytes, so the lists need no memory of their own.
std::array<void*, kClasses>& FreeLists() {
    static std::array<void*, kClasses> lists{};
    return lists;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    // Rounds up to whole classes: 100 bytes gives 163 / 64 = 2, a 128-byte block, while 961 bytes
    // gives class 16 and goes to the heap.
    std::size_t cls = (size + kClass - 1) / kClass;
    if (cls >= kClasses) return ::operator new(size);
    void*& head = FreeLists()[cls];
    if (head) {
        void* p = head;
        // Must be read before the block is handed out, since the new frame overwrites the link.
        head = *static_cast<void**>(p);
        return p;
    }
    // Allocates the full class size, not the requested one, so the block fits any later frame of
    // the same class.
    return ::operator new(cls* kClass);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
    // Must match the computation in operator new: a different class would put a block on a list
    // whose frames may be larger than it.
    std::size_t cls = (size + kClass - 1) / kClass;
    if (cls >= kClasses) {
        ::operator delete(p);
        return;
    }
    void*& head = FreeLists()[cls];
    *static_cast<void**>(p) = head;
    // The block freed last is reused first.
    head = p;
}

}  // namespace Platform
