#pragma once
// The engine's world: the loaded scene, the frame loop, frame routines, time,
// input and the services behind the platform headers.
//
// Order of one frame (RunFrame), the one place it is written down:
//   1. A scene load requested during the previous frame is applied: the old
//      scene's components get OnDisable and OnDestroy, its routines go; the
//      new scene's objects are created and the Awake (then OnEnable) hooks of
//      all its initially active components run, depth-first in hierarchy
//      order, components in their order on the object.
//   2. Start of every component that has not had it yet, in the order they
//      became active and enabled.
//   3. Trigger contacts of volumes that began to overlap (positions as left by
//      the previous frame), delivered after all of them are gathered; then
//      pointer events of the user interface: button presses.
//   4. Update of every active, enabled component (in the order they woke); then the
//      frame routines that are due; then tweens and other per-frame services.
//      A component with nothing to do may leave the Update calls
//      (IdleUpdate) until something wakes it (WakeUpdate): it comes back in
//      its place in that order, so when it is woken during this step before
//      the step has reached it, its Update still runs in this frame, as it
//      would have had it never left.
//   5. LateUpdate of every active, enabled component; then the camera rigs:
//      each mixing camera runs its virtual cameras and writes the blend into
//      its real camera (platform/virtual_camera.h).
//   6. Objects destroyed during the frame are removed; the backend renders
//      (it builds the render list of engine/render_list.h and draws it) and
//      samples the input for the next frame.
// A routine started anywhere runs at once up to its first wait. A wait of
// seconds resumes on the first frame at which the scaled time since it was
// started has reached the delay; a wait of one frame resumes on the next
// frame; no routine resumes in the frame it was suspended in.
//
// Every hook call is guarded: a MissingReferenceError or another exception
// escaping a hook is logged as one error line and the frame goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace Engine {

class CameraRigs;
class Physics;
class RenderRegistry;
class Tweens;
class UiEvents;

// Where on the host's surface the game's screen is drawn, in real pixels
// from the bottom-left corner (engine/host.h, ScreenScale); empty (width 0):
// the whole surface.
struct PlayArea {
    int x = 0, y = 0, width = 0, height = 0;
};

struct SceneEntry {
    std::string name;
    std::string path;  // relative to the content folder
};

// Builds scenes, prefabs and assets from content. Implemented by the content
// loader; tests may provide their own.
class ContentSource {
public:
    virtual ~ContentSource() = default;
    virtual const std::vector<SceneEntry>& BuildList() const = 0;
    // The framework's sample scenes. They are numbered after the build list
    // (the first sample is BuildList().size()) and only the runner loads
    // them: Platform::Scenes counts and loads the build list alone, so the
    // game's next and random levels never reach a sample.
    virtual const std::vector<SceneEntry>& SampleList() const {
        static const std::vector<SceneEntry> none;
        return none;
    }
    // Creates the objects of a scene of the build list (or a sample) through
    // World::NewObject/AttachComponent (no hooks run). False on error, which
    // has been logged naming the file and place.
    virtual bool BuildScene(int buildIndex) = 0;
    // Creates a prefab's objects under parent (detached root when null), no
    // hooks run; nullptr on error (logged).
    virtual Platform::GameObject* BuildPrefab(std::string_view path, Platform::GameObject* parent) = 0;
    // Creates a second copy of an object that this source built, from the
    // same content, under parent (a root when null); no hooks run. nullptr,
    // logged, when the object cannot be copied.
    virtual Platform::GameObject* BuildCopy(const Platform::GameObject& original, Platform::GameObject* parent);
    virtual Platform::Asset* LoadAsset(std::string_view nameOrPath) = 0;
    // The names (without ".json") of the JSON files directly in a folder of
    // the content, sorted; none by default.
    virtual std::vector<std::string> JsonFilesIn(std::string_view folder) const { return {}; }
    // A content-relative path as error lines name the file.
    virtual std::string DisplayPath(std::string_view relative) const { return std::string(relative); }
};

// Input gathered by the backend between frames.
struct InputEvents {
    bool pointerHeld = false;
    bool pointerWentDown = false;
    bool pointerWentUp = false;
    Platform::Vector2 pointer{0, 0};
    bool keys[static_cast<int>(Platform::Key::Count)] = {};
    bool keysWentDown[static_cast<int>(Platform::Key::Count)] = {};
    bool keysWentUp[static_cast<int>(Platform::Key::Count)] = {};
};

// A service stepped by the frame loop (physics contacts, tweens, particles).
class FrameService {
public:
    virtual ~FrameService() = default;
    // Step 3 of the frame.
    virtual void Contacts() {}
    // Step 3, once every service's contacts are delivered.
    virtual void PointerEvents() {}
    // Step 4, after routines.
    virtual void AfterRoutines(float scaledDt) {}
    // Step 5, after every LateUpdate.
    virtual void AfterLateUpdate(float scaledDt) {}
    // An object is being destroyed (its scene unloads or Destroy was called).
    virtual void ObjectDestroyed(Platform::GameObject&) {}
    virtual void SceneUnloaded() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the platform functions act on (the most recently created one).
    static World& Current();
    static bool Exists();

    // --- set-up ---
    void SetContent(ContentSource* content) { _content = content; }
    ContentSource* Content() const { return _content; }
    void AddService(FrameService* service) { _services.push_back(service); }
    void RemoveService(FrameService* service);
    void SetScreenSize(int width, int height) {
        _screenWidth = width;
        _screenHeight = height;
    }
    // The screen's edges that a notch, rounded corners or a system bar cover,
    // in pixels: screen-space canvases lay themselves out inside the rest.
    struct Insets {
        float left = 0, bottom = 0, right = 0, top = 0;
    };
    void SetSafeAreaInsets(Insets insets) { _insets = insets; }
    Insets SafeAreaInsets() const { return _insets; }
    using PlayArea = Engine::PlayArea;
    void SetPlayArea(PlayArea area) { _playArea = area; }
    PlayArea GetPlayArea() const { return _playArea; }
    // Fixed frame time used by RunFrame() without an argument.
    void SetFixedFrameTime(float seconds) { _fixedFrameTime = seconds; }

    // --- frames ---
    // A scene of the build list or, past its end, a sample (ContentSource).
    void RequestLoad(int buildIndex);
    bool LoadPending() const { return _pendingLoad >= 0; }
    // The build index a load was requested for, -1 when none is.
    int PendingLoad() const { return _pendingLoad; }
    void RunFrame(float unscaledDt);
    void RunFrame() { RunFrame(_fixedFrameTime); }
    // Replaces the input for the coming frame (the backend gathers events).
    void SetInput(const InputEvents& events);
    const InputEvents& Input() const { return _input; }
    // Unloads the scene (OnDisable/OnDestroy for every woken component).
    void Shutdown();

    // --- scene building (content loader) ---
    // Creates an object under parent, or as a root; it is not awake until
    // Activate runs on it (or on an ancestor).
    Platform::GameObject& NewObject(std::string name, Platform::GameObject* parent, bool activeSelf = true);
    // Attaches a component without running hooks.
    Platform::Component& AttachComponent(Platform::GameObject& object, std::unique_ptr<Platform::Component> component,
                                         const Platform::ClassInfo* cls);
    // Runs activation (Awake/OnEnable) for a freshly built subtree.
    void Activate(Platform::GameObject& root);
    // The scene objects being built count as the loaded scene's roots.
    int ErrorCount() const { return _errors; }
    void CountError() { ++_errors; }

    // --- queries ---
    const std::vector<Platform::GameObject*>& Roots() const { return _roots; }
    int ActiveSceneIndex() const { return _activeScene; }
    long FrameCount() const { return _frame; }
    // Follows a time-scale change at once, so a level that freezes time in its
    // start phase does not move in the rest of that frame.
    float DeltaTime() const { return _held ? 0.0f : _unscaledDt * _timeScale; }
    float UnscaledDeltaTime() const { return _unscaledDt; }
    double ScaledTime() const { return _scaledTime; }
    double UnscaledTime() const { return _unscaledTime; }
    float TimeScale() const { return _timeScale; }
    void SetTimeScale(float s) { _timeScale = s < 0 ? 0 : s; }
    // Platform::Time::SetHeld: game time stands still, the time scale kept.
    bool Held() const { return _held; }
    void SetHeld(bool held) { _held = held; }
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }
    Platform::ShadowQuality Shadows() const { return _shadows; }
    void SetShadows(Platform::ShadowQuality q) { _shadows = q; }
    int ScreenWidth() const { return _screenWidth; }
    int ScreenHeight() const { return _screenHeight; }
    std::size_t PendingRoutineCount() const;

    // --- used by the platform layer ---
    void SetActive(Platform::GameObject& object, bool active);
    void SetEnabled(Platform::Component& component, bool enabled);
    Platform::Component* AddComponentAtRuntime(Platform::GameObject& object, std::unique_ptr<Platform::Component> c);
    void Destroy(Platform::GameObject& object);
    Platform::RoutineHandle StartRoutine(Platform::Component& owner, Platform::Routine routine);
    void StopRoutine(Platform::RoutineHandle handle);
    void StopRoutinesOf(const Platform::Component& owner);
    void SetParent(Platform::GameObject& object, Platform::GameObject* parent, bool worldPositionStays);
    // Takes a component out of the Update calls: only for one whose Update
    // would do nothing until something wakes it, which must then call
    // WakeUpdate before or as it gives it work again.
    void IdleUpdate(Platform::Component& component);
    void WakeUpdate(Platform::Component& component);
    // WakeUpdate on the world the component idles in, when it idles.
    static void WakeIdle(Platform::Component& component);

    // Calls one hook of a component, catching and logging what escapes it.
    void Invoke(Platform::Component& component, void (Platform::Component::*hook)(), const char* hookName);
    // Logs an exception that escaped some engine-dispatched call.
    static void LogEscaped(std::exception_ptr error, const Platform::Component* component, const char* where);

    // --- built-in services: trigger contacts, tweens, button presses and
    // camera rigs, registered first ---
    Physics& GetPhysics() { return *_physics; }
    Tweens& GetTweens() { return *_tweens; }
    UiEvents& GetUiEvents() { return *_uiEvents; }
    CameraRigs& GetCameraRigs() { return *_cameraRigs; }
    // What is there to draw (engine/render_list.h).
    RenderRegistry& GetRenderRegistry() { return *_render; }
    const RenderRegistry& GetRenderRegistry() const { return *_render; }
    // Whether Destroy was called on the object or an ancestor and the object
    // is waiting for the end of the frame to go.
    bool DestroyRequested(const Platform::GameObject& object) const;
    // Changes whenever objects or components are created, destroyed (or
    // asked to be), activated, deactivated, enabled, disabled or moved to
    // another parent: while it stays, the scene holds the same components in
    // the same order, in the same state.
    std::uint64_t StructureVersion() const { return _structure; }
    // Changes whenever objects or components are created or destroyed, or an
    // object is moved to another parent: while it stays, the scene holds the
    // same objects and components in the same order, shown or not.
    std::uint64_t HierarchyVersion() const { return _hierarchy; }
    // Changes whenever a change of the scene's structure touches an object
    // that has a collision volume (of any state), or one of its ancestors:
    // while it stays, the active, enabled volumes are the same, in the same
    // hierarchy order.
    std::uint64_t VolumeVersion() const { return _volumes; }
    // Changes whenever a collision volume is made or destroyed (or asked to
    // be), or takes another place in the hierarchy's order, and when the
    // switches below are too many to list: while it stays, the scene holds
    // the same volumes in the same order, each switched on or off.
    std::uint64_t VolumeLayoutVersion() const { return _volumeLayout; }
    // The objects whose own volumes may have been switched on or off (the
    // object activated or deactivated, a volume enabled or disabled) since
    // the contact step last took them; the slot and generation tell whether
    // the object is still there.
    struct VolumeSwitch {
        const Platform::GameObject* object;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    const std::vector<VolumeSwitch>& VolumeSwitches() const { return _volumeSwitches; }
    void ClearVolumeSwitches() { _volumeSwitches.clear(); }

private:
    struct RoutineSlot;

    void ApplyLoad();
    void UnloadScene();
    void RefreshActive(Platform::GameObject& object, bool parentActive);
    void MarkActive(Platform::GameObject& object, bool parentActive);
    void WakeTree(Platform::GameObject& object);
    void WakeComponent(Platform::Component& component);
    void DeactivateHooks(Platform::GameObject& object);
    void DestroyNow(Platform::GameObject& object);
    void Detach(Platform::GameObject& object);
    void Advance(std::size_t slot);
    void StepRoutines();
    void Compact();

    ContentSource* _content = nullptr;
    std::vector<FrameService*> _services;
    std::vector<std::unique_ptr<Platform::GameObject>> _objects;
    std::vector<Platform::GameObject*> _roots;
    // A component in the Update calls, with its place in their order.
    struct Listed {
        Platform::Component* component;
        std::uint32_t order;
    };
    Platform::Component* NextWoken(std::uint32_t before);
    void RunUpdates();
    void MergeWoken();
    void NoteVolumes(const Platform::GameObject& object);
    void NoteSwitched(const Platform::GameObject& object);
    void NoteVolumesBelow(const Platform::GameObject& object);
    void NoteLayout();

    // Woken components in the order they woke, for Update/LateUpdate; those
    // idle leave _updaters at the end of the frame, and those woken again
    // wait in _woken (in order) until they rejoin it there.
    std::vector<Listed> _updaters;
    std::vector<Listed> _woken;
    std::vector<Platform::Component*> _lateUpdaters;
    std::uint32_t _nextWakeOrder = 1;
    // During the Update calls: the order below which a woken component has
    // missed this frame's, and the first order not to run this frame (those
    // that woke during the calls).
    std::uint32_t _updateReached = 0;
    std::uint32_t _updateEnd = 0;
    bool _updatesIdled = false;
    std::vector<Platform::Component*> _startQueue;
    std::vector<Platform::GameObject*> _toDestroy;
    std::vector<RoutineSlot> _routines;
    std::uint32_t _nextRoutineId = 1;
    std::uint32_t _nextOrder = 1;
    bool _componentsDirty = false;
    std::uint64_t _structure = 0;
    std::uint64_t _hierarchy = 0;
    std::uint64_t _volumes = 0;
    std::uint64_t _volumeLayout = 0;
    std::vector<VolumeSwitch> _volumeSwitches;

    int _activeScene = -1;
    int _pendingLoad = -1;
    int _errors = 0;
    long _frame = 0;
    float _fixedFrameTime = 1.0f / 60.0f;
    float _dt = 0, _unscaledDt = 0, _timeScale = 1;
    bool _held = false;
    double _scaledTime = 0, _unscaledTime = 0;
    int _targetFrameRate = -1;
    Platform::ShadowQuality _shadows = Platform::ShadowQuality::All;
    int _screenWidth = 540, _screenHeight = 960;
    Insets _insets;
    PlayArea _playArea;
    InputEvents _input;
    World* _previous = nullptr;

    // Built-in services; created in the constructor, after the world is current.
    std::unique_ptr<Physics> _physics;
    std::unique_ptr<Tweens> _tweens;
    std::unique_ptr<UiEvents> _uiEvents;
    std::unique_ptr<CameraRigs> _cameraRigs;
    std::unique_ptr<RenderRegistry> _render;
};

}  // namespace Engine
